<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CMainApp</name>
    <message>
        <source>Tollivander needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty).</source>
        <translation>Tollivander a besoin d’un affichage graphique, et aucun n’est défini (DISPLAY et WAYLAND_DISPLAY sont vides).</translation>
    </message>
    <message>
        <source>Start it from a desktop session.</source>
        <translation>Lancez-le depuis une session de bureau.</translation>
    </message>
</context>
<context>
    <name>CMainDialog</name>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Source folders</source>
        <translation>Dossiers source</translation>
    </message>
    <message>
        <source>Destination folders</source>
        <translation>Dossiers de destination</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Une erreur inconnue s’est produite.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>CardEject</name>
    <message>
        <source>&amp;Eject the card</source>
        <translation>É&amp;jecter la carte</translation>
    </message>
    <message>
        <source>Eject the card</source>
        <translation>Éjecter la carte</translation>
    </message>
    <message>
        <source>Ejecting the card…</source>
        <translation>Éjection de la carte…</translation>
    </message>
    <message>
        <source>Card ejected</source>
        <translation>Carte éjectée</translation>
    </message>
    <message>
        <source>Card not ejected</source>
        <translation>Carte non éjectée</translation>
    </message>
    <message>
        <source>You can remove the card now.</source>
        <translation>Vous pouvez retirer la carte maintenant.</translation>
    </message>
    <message>
        <source>The card is unmounted, but another volume on it is still mounted. Eject that one too before you remove the card.</source>
        <translation>La carte est démontée, mais un autre volume qu’elle porte est encore monté. Éjectez-le aussi avant de retirer la carte.</translation>
    </message>
    <message>
        <source>Card unmounted</source>
        <translation>Carte démontée</translation>
    </message>
    <message>
        <source>The card&apos;s file system is unmounted, but the reader did not eject it: you can still remove the card safely.</source>
        <translation>Le système de fichiers de la carte est démonté, mais le lecteur ne l’a pas éjectée : vous pouvez tout de même retirer la carte sans risque.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it; it was mounted by the system (fstab).</source>
        <translation>La carte ne peut pas être éjectée : vous n’êtes pas autorisé à l’éjecter ; elle a été montée par le système (fstab).</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it; it was mounted by another user.</source>
        <translation>La carte ne peut pas être éjectée : vous n’êtes pas autorisé à l’éjecter ; elle a été montée par un autre utilisateur.</translation>
    </message>
    <message>
        <source>The card is still mounted at %1: do not remove it yet. Unmount it there, then eject the card again.</source>
        <extracomment>%1 is the list of places where the card is mounted: drives (e:) or folders.</extracomment>
        <translation>La carte est encore montée sur %1 : ne la retirez pas encore. Démontez-la là, puis éjectez de nouveau la carte.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: a program is still using it. Close that program, then eject the card again.</source>
        <translation>La carte ne peut pas être éjectée : un programme l’utilise encore. Fermez ce programme, puis éjectez de nouveau la carte.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it.</source>
        <translation>La carte ne peut pas être éjectée : vous n’êtes pas autorisé à l’éjecter.</translation>
    </message>
    <message>
        <source>The card is no longer mounted: it was already ejected or removed.</source>
        <translation>La carte n’est plus montée : elle a déjà été éjectée ou retirée.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: %1</source>
        <translation>La carte ne peut pas être éjectée : %1</translation>
    </message>
</context>
<context>
    <name>CardItself</name>
    <message>
        <source>%1 is on the card itself: copies there are lost when the card is erased. Copy there anyway?</source>
        <translation>%1 est sur la carte elle-même : les copies qui s’y trouvent seront perdues quand la carte sera effacée. Y copier quand même ?</translation>
    </message>
    <message>
        <source>Not copied: %1 is on the card itself.</source>
        <translation>Non copié : %1 est sur la carte elle-même.</translation>
    </message>
    <message>
        <source>%1 is on the card itself: its copies are lost when the card is erased.</source>
        <translation>%1 est sur la carte elle-même : ses copies seront perdues quand la carte sera effacée.</translation>
    </message>
    <message>
        <source>%1 are on the card itself: their copies are lost when the card is erased.</source>
        <translation>%1 sont sur la carte elle-même : leurs copies seront perdues quand la carte sera effacée.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options] [card...]</source>
        <extracomment>%1 is the command that started the program. [card...] is written as in the list of arguments.</extracomment>
        <translation>Utilisation : %1 [options] [carte...]</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 kestu</source>
        <translation>Copyright (C) 2026 kestu</translation>
    </message>
    <message>
        <source>License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.</source>
        <translation>Licence GPLv3+ : GNU GPL version 3 ou ultérieure &lt;https://gnu.org/licenses/gpl.html&gt;.</translation>
    </message>
    <message>
        <source>This is free software: you are free to change and redistribute it.</source>
        <translation>Ceci est un logiciel libre : vous êtes libre de le modifier et de le redistribuer.</translation>
    </message>
    <message>
        <source>There is NO WARRANTY, to the extent permitted by law.</source>
        <translation>Il n’y a AUCUNE GARANTIE, dans la mesure permise par la loi.</translation>
    </message>
    <message>
        <source>Copies the pictures of a camera&apos;s memory card into folders.</source>
        <translation>Copie les photos de la carte mémoire d’un appareil photo dans des dossiers.</translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation>Affiche cette aide et quitte.</translation>
    </message>
    <message>
        <source>Shows the version and licence and exits.</source>
        <translation>Affiche la version et la licence et quitte.</translation>
    </message>
    <message>
        <source>card</source>
        <extracomment>The arguments&apos; name in the list of arguments, as in [card...].</extracomment>
        <translation>carte</translation>
    </message>
    <message>
        <source>A camera card to open on instead of the first one found: its mount point, a folder on it, or a file:// URI of either.</source>
        <translation>Une carte d’appareil photo à ouvrir au lieu de la première trouvée : son point de montage, un dossier qu’elle contient, ou une URI file:// de l’un ou l’autre.</translation>
    </message>
    <message>
        <source>[card...]</source>
        <extracomment>The arguments&apos; place in the usage line, written as there.</extracomment>
        <translation>[carte...]</translation>
    </message>
    <message>
        <source>%1: %2 is on no camera card, so the window opens as without it</source>
        <extracomment>%1 is the command that started the program, %2 the folder or URI given to it.</extracomment>
        <translation>%1 : %2 n’est sur aucune carte d’appareil photo, la fenêtre s’ouvre donc comme sans lui</translation>
    </message>
</context>
<context>
    <name>CommandReport</name>
    <message>
        <source>1 second</source>
        <translation>1 seconde</translation>
    </message>
    <message>
        <source>%L1 seconds</source>
        <translation>%L1 secondes</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>%L1 minutes</source>
        <translation>%L1 minutes</translation>
    </message>
    <message>
        <source>%L1 h %L2 min</source>
        <translation>%L1 h %L2 min</translation>
    </message>
    <message>
        <source>%1 and %L2 more</source>
        <translation>%1 et %L2 autres</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 et %2</translation>
    </message>
    <message>
        <source>%1 had been left incomplete by a copy that was cut off; it was copied again</source>
        <extracomment>A file of the program's own, named but never checked by a copy that a power cut or a crash ended.</extracomment>
        <translation>%1 avait été laissé incomplet par une copie interrompue ; il a été copié de nouveau</translation>
    </message>
    <message>
        <source>1 link on the card was not copied: %1</source>
        <extracomment>A link on the card points elsewhere (a file or a folder); it is never followed.</extracomment>
        <translation>1 lien de la carte n’a pas été copié : %1</translation>
    </message>
    <message>
        <source>%L1 links on the card were not copied: %2</source>
        <translation>%L1 liens de la carte n’ont pas été copiés : %2</translation>
    </message>
    <message>
        <source>Record of the checked copies: %1</source>
        <translation>Relevé des copies vérifiées : %1</translation>
    </message>
    <message>
        <source>No record of the checked copies could be kept: %1</source>
        <extracomment>%1 says why, as a whole sentence.</extracomment>
        <translation>Aucun relevé des copies vérifiées n’a pu être conservé : %1</translation>
    </message>
    <message>
        <source>Not in the record, as xxhsum cannot check a name with a line break: %1</source>
        <extracomment>%1 is a list of copies whose names hold a line break.</extracomment>
        <translation>Absent du relevé, car xxhsum ne peut pas vérifier un nom contenant un saut de ligne : %1</translation>
    </message>
    <message>
        <source>Copy complete</source>
        <translation>Copie terminée</translation>
    </message>
    <message>
        <source>Copy not complete</source>
        <translation>Copie incomplète</translation>
    </message>
    <message>
        <source>The card can be erased.</source>
        <translation>La carte peut être effacée.</translation>
    </message>
    <message>
        <source>Do not erase the card.</source>
        <translation>N’effacez pas la carte.</translation>
    </message>
    <message>
        <source>Do not erase the card: %1 was not copied.</source>
        <extracomment>%1 is the files and their size, &quot;2 files (419.4 MB) in e:PRIVATEM4ROOTCLIP&quot;.</extracomment>
        <translation>N’effacez pas la carte : %1 n’a pas été copié.</translation>
    </message>
    <message>
        <source>Do not erase the card: %1 were not copied.</source>
        <translation>N’effacez pas la carte : %1 n’ont pas été copiés.</translation>
    </message>
    <message>
        <source>The file (%1) was already in %2 and matches the card.</source>
        <translation>Le fichier (%1) était déjà dans %2 et correspond à la carte.</translation>
    </message>
    <message>
        <source>All %L1 files (%2) were already in %3 and match the card.</source>
        <translation>Les %L1 fichiers (%2) étaient déjà dans %3 et correspondent à la carte.</translation>
    </message>
    <message numerus="yes">
        <source>1 file (%1) copied to %2 and checked: it is on %n disk.</source>
        <translation>
            <numerusform>1 fichier (%1) copié dans %2 et vérifié : il est sur %n disque.</numerusform>
            <numerusform>1 fichier (%1) copié dans %2 et vérifié : il est sur %n disques.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>1 file (%1) copied to %2 and checked: it is on %n disks.</source>
        <translation>
            <numerusform>1 fichier (%1) copié dans %2 et vérifié : il est sur %n disque.</numerusform>
            <numerusform>1 fichier (%1) copié dans %2 et vérifié : il est sur %n disques.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%L1 files (%2) copied to %3 and checked: every file is on %n disk.</source>
        <translation>
            <numerusform>%L1 fichiers (%2) copiés dans %3 et vérifiés : chaque fichier est sur %n disque.</numerusform>
            <numerusform>%L1 fichiers (%2) copiés dans %3 et vérifiés : chaque fichier est sur %n disques.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%L1 files (%2) copied to %3 and checked: every file is on %n disks.</source>
        <translation>
            <numerusform>%L1 fichiers (%2) copiés dans %3 et vérifiés : chaque fichier est sur %n disque.</numerusform>
            <numerusform>%L1 fichiers (%2) copiés dans %3 et vérifiés : chaque fichier est sur %n disques.</numerusform>
        </translation>
    </message>
    <message>
        <source>Not copied to %1: %2</source>
        <translation>Non copié dans %1 : %2</translation>
    </message>
    <message>
        <source>1 file (%1) copied to %2 and checked in %3.</source>
        <translation>1 fichier (%1) copié dans %2 et vérifié en %3.</translation>
    </message>
    <message>
        <source>%L1 files (%2) copied to %3 and checked in %4.</source>
        <translation>%L1 fichiers (%2) copiés dans %3 et vérifiés en %4.</translation>
    </message>
    <message>
        <source>%L1 of %L2 files copied and checked.</source>
        <translation>%L1 fichiers sur %L2 copiés et vérifiés.</translation>
    </message>
    <message>
        <source>Nothing new to copy to %1: all %L2 files are in %3 (checked again now).</source>
        <extracomment>%1 is the destination, %3 the folders that hold the copies of earlier commands.</extracomment>
        <translation>Rien de nouveau à copier dans %1 : les %L2 fichiers sont dans %3 (vérifiés à nouveau).</translation>
    </message>
    <message>
        <source>1 new file copied to %1 and checked</source>
        <translation>1 nouveau fichier copié dans %1 et vérifié</translation>
    </message>
    <message>
        <source>%L1 new files copied to %2 and checked</source>
        <translation>%L1 nouveaux fichiers copiés dans %2 et vérifiés</translation>
    </message>
    <message>
        <source>%1, 1 more was there already</source>
        <translation>%1, 1 autre s’y trouvait déjà</translation>
    </message>
    <message>
        <source>%1, %L2 more were there already</source>
        <translation>%1, %L2 autres s’y trouvaient déjà</translation>
    </message>
    <message>
        <source>the other one is in %1 (checked again now)</source>
        <translation>l’autre est dans %1 (vérifié à nouveau)</translation>
    </message>
    <message>
        <source>the other %L1 are in %2 (checked again now)</source>
        <translation>les %L1 autres sont dans %2 (vérifiés à nouveau)</translation>
    </message>
    <message>
        <source>%1; %2.</source>
        <extracomment>Two halves of one sentence: what was copied now, and where the others are.</extracomment>
        <translation>%1 ; %2.</translation>
    </message>
    <message>
        <source>%L1 more files copied again, as their earlier copies no longer count.</source>
        <translation>%L1 autres fichiers copiés à nouveau, leurs copies précédentes ne comptant plus.</translation>
    </message>
    <message>
        <source>1 more file of the card is in %1 (checked again now).</source>
        <translation>1 autre fichier de la carte est dans %1 (vérifié à nouveau).</translation>
    </message>
    <message>
        <source>%L1 more files of the card are in %2 (checked again now).</source>
        <translation>%L1 autres fichiers de la carte sont dans %2 (vérifiés à nouveau).</translation>
    </message>
    <message>
        <source>The card can be erased</source>
        <translation>La carte peut être effacée</translation>
    </message>
    <message>
        <source>Do not erase the card</source>
        <translation>N’effacez pas la carte</translation>
    </message>
    <message>
        <source>%1 is a desktop share: its copies were read back, but the share cannot confirm they are stored.</source>
        <translation>%1 est un partage du bureau : ses copies ont été relues, mais le partage ne peut pas confirmer qu’elles sont enregistrées.</translation>
    </message>
    <message>
        <source>%1: the file, checked.</source>
        <translation>%1 : le fichier, vérifié.</translation>
    </message>
    <message>
        <source>%1: all %L2 files, checked.</source>
        <translation>%1 : les %L2 fichiers, vérifiés.</translation>
    </message>
    <message>
        <source>%1: %L2 of %L3, %4.</source>
        <extracomment>%1 is a destination, %2 of %3 its checked copies of the card&apos;s files, %4 what stopped it.</extracomment>
        <translation>%1 : %L2 sur %L3, %4.</translation>
    </message>
    <message>
        <source>checked</source>
        <translation>vérifiés</translation>
    </message>
    <message>
        <source>1 file (%1) copied to %2 and checked in %3: it is on 1 disk.</source>
        <translation>1 fichier (%1) copié dans %2 et vérifié en %3 : il est sur 1 disque.</translation>
    </message>
    <message>
        <source>%L1 files (%2) copied to %3 and checked in %4: every file is on 1 disk.</source>
        <translation>%L1 fichiers (%2) copiés dans %3 et vérifiés en %4 : chaque fichier est sur 1 disque.</translation>
    </message>
</context>
<context>
    <name>CopiedMarks</name>
    <message>
        <source>copied on %1 to %2</source>
        <extracomment>%1 is a date, 2027-01-04; %2 the folder of the copy.</extracomment>
        <translation>copié le %1 dans %2</translation>
    </message>
    <message>
        <source>all %L1 files %2</source>
        <translation>les %L1 fichiers %2</translation>
    </message>
    <message>
        <source>%L1 of %L2 files %3</source>
        <translation>%L1 fichiers sur %L2 %3</translation>
    </message>
</context>
<context>
    <name>CopyCommand</name>
    <message>
        <source>The card changed during the copy: %1 is new or was changed after it was copied. Copy again before you erase the card.</source>
        <translation>La carte a changé pendant la copie : %1 est nouveau ou a été modifié après avoir été copié. Copiez de nouveau avant d’effacer la carte.</translation>
    </message>
    <message>
        <source>The card changed during the copy: %1 and 1 more file are new or were changed after they were copied. Copy again before you erase the card.</source>
        <translation>La carte a changé pendant la copie : %1 et 1 autre fichier sont nouveaux ou ont été modifiés après avoir été copiés. Copiez de nouveau avant d’effacer la carte.</translation>
    </message>
    <message>
        <source>The card changed during the copy: %1 and %L2 more files are new or were changed after they were copied. Copy again before you erase the card.</source>
        <translation>La carte a changé pendant la copie : %1 et %L2 autres fichiers sont nouveaux ou ont été modifiés après avoir été copiés. Copiez de nouveau avant d’effacer la carte.</translation>
    </message>
    <message>
        <source>You stopped the copy.</source>
        <translation>Vous avez arrêté la copie.</translation>
    </message>
    <message>
        <source>The card also holds %1 outside the checked folders, in %2. Copy it as well?</source>
        <extracomment>%1 is the files and their size, &quot;2 files (419.4 MB)&quot;; %2 the folders that hold them.</extracomment>
        <translation>La carte contient aussi %1 hors des dossiers cochés, dans %2. Le copier aussi ?</translation>
    </message>
    <message>
        <source>The card also holds %1 outside the checked folders, in %2. Copy them as well?</source>
        <translation>La carte contient aussi %1 hors des dossiers cochés, dans %2. Les copier aussi ?</translation>
    </message>
    <message>
        <source>Select the destination directory where the image files will be stored</source>
        <translation>Choisissez le dossier de destination où les fichiers d’images seront enregistrés</translation>
    </message>
    <message>
        <source>Select the source directory that contains the image files</source>
        <translation>Choisissez le dossier source qui contient les fichiers d’images</translation>
    </message>
    <message>
        <source>%1 in %2</source>
        <translation>%1 dans %2</translation>
    </message>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Une erreur inconnue s’est produite.</translation>
    </message>
    <message>
        <source>Ctrl+click another folder to add a backup disk</source>
        <extracomment>Under the destination folders: how a second disk gets the same copies.</extracomment>
        <translation>Ctrl+clic sur un autre dossier pour ajouter un disque de sauvegarde</translation>
    </message>
    <message>
        <source>Check the folder to copy into — %1</source>
        <extracomment>%1 says how to add a backup disk.</extracomment>
        <translation>Cochez le dossier où copier — %1</translation>
    </message>
    <message>
        <source>Copy into %1 — %2</source>
        <extracomment>%1 names the checked destination folders, %2 says how to add a backup disk.</extracomment>
        <translation>Copier dans %1 — %2</translation>
    </message>
    <message>
        <source>The card was removed while %1 was being copied.</source>
        <extracomment>%1 is the file of the card that was being read.</extracomment>
        <translation>La carte a été retirée pendant la copie de %1.</translation>
    </message>
    <message>
        <source>The card could not be read at %1: it may be damaged, or not firmly in its reader.</source>
        <extracomment>%1 is the file of the card that could not be read.</extracomment>
        <translation>La carte n’a pas pu être lue à %1 : elle est peut-être endommagée ou mal insérée dans son lecteur.</translation>
    </message>
    <message>
        <source>The disk of %1 was removed during the copy.</source>
        <extracomment>%1 is the folder the copies were going to.</extracomment>
        <translation>Le disque de %1 a été retiré pendant la copie.</translation>
    </message>
    <message>
        <source>The disk is full: there was no room left for %1.</source>
        <extracomment>%1 is the copy that did not fit.</extracomment>
        <translation>Le disque est plein : il n’y avait plus de place pour %1.</translation>
    </message>
    <message>
        <source>%1 is too large for the file system of that disk.</source>
        <translation>%1 est trop grand pour le système de fichiers de ce disque.</translation>
    </message>
    <message>
        <source>The name of %1 cannot be stored on that disk.</source>
        <translation>Le nom de %1 ne peut pas être enregistré sur ce disque.</translation>
    </message>
    <message>
        <source>That disk can only be read: %1 could not be written.</source>
        <translation>Ce disque est en lecture seule : %1 n’a pas pu être écrit.</translation>
    </message>
    <message>
        <source>The disk could not be written at %1: it may be failing.</source>
        <translation>Le disque n’a pas pu être écrit à %1 : il est peut-être défaillant.</translation>
    </message>
    <message>
        <source>The list of unfinished copies cannot be kept: %1 A copy cut off may leave hidden files in %2.</source>
        <extracomment>%1 says why, as a whole sentence; %2 is the destination folder.</extracomment>
        <translation>La liste des copies inachevées ne peut pas être tenue : %1 Une copie interrompue peut laisser des fichiers cachés dans %2.</translation>
    </message>
    <message>
        <source>Copy anyway?</source>
        <translation>Copier quand même ?</translation>
    </message>
    <message>
        <source>%1 needs %2, but only %3 is free there.</source>
        <translation>%1 demande %2, mais il n’y reste que %3 de libre.</translation>
    </message>
    <message>
        <source>%1 needs %2, but only %3 is free there. Copy anyway?</source>
        <translation>%1 demande %2, mais il n’y reste que %3 de libre. Copier quand même ?</translation>
    </message>
    <message>
        <source>a copy did not come back from the disk as it was written</source>
        <translation>une copie n’est pas revenue du disque telle qu’elle avait été écrite</translation>
    </message>
    <message>
        <source>the disk was removed</source>
        <translation>le disque a été retiré</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>le disque est plein</translation>
    </message>
    <message>
        <source>the disk does not answer</source>
        <translation>le disque ne répond pas</translation>
    </message>
    <message>
        <source>the disk can only be read</source>
        <translation>le disque est en lecture seule</translation>
    </message>
    <message>
        <source>the disk could not be written</source>
        <translation>le disque n’a pas pu être écrit</translation>
    </message>
    <message>
        <source>it could not be written: %1</source>
        <extracomment>%1 is the file layer&apos;s message, a whole sentence.</extracomment>
        <translation>il n’a pas pu être écrit : %1</translation>
    </message>
    <message>
        <source>%1: %2; the copy goes on to %3</source>
        <extracomment>%1 is the destination that stopped, %2 why (&quot;the disk was removed&quot;), %3 those that go on.</extracomment>
        <translation>%1 : %2 ; la copie continue vers %3</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 is not plugged in.</source>
        <translation>%1 n’est pas branché.</translation>
    </message>
    <message>
        <source>%1 are not plugged in.</source>
        <translation>%1 ne sont pas branchés.</translation>
    </message>
    <message>
        <source>%1 is not plugged in: Copy will write to %2 only</source>
        <translation>%1 n’est pas branché : Copier n’écrira que dans %2</translation>
    </message>
    <message>
        <source>%1 are not plugged in: Copy will write to %2 only</source>
        <translation>%1 ne sont pas branchés : Copier n’écrira que dans %2</translation>
    </message>
</context>
<context>
    <name>EarlierCopies</name>
    <message>
        <source>on %1</source>
        <extracomment>%1 is a date, 2027-01-04.</extracomment>
        <translation>le %1</translation>
    </message>
    <message>
        <source>between %1 and %2</source>
        <extracomment>%1 and %2 are dates, 2027-01-02 and 2027-01-04.</extracomment>
        <translation>entre le %1 et le %2</translation>
    </message>
    <message>
        <source>All %L1 files on the card were copied and checked %2 into %3 and are still there.</source>
        <extracomment>%1 of the %2 files; %3 is &quot;on 2027-01-04&quot;; %4 the folders of the copies; %5 those of this copy.</extracomment>
        <translation>Les %L1 fichiers de la carte ont été copiés et vérifiés %2 dans %3 et s’y trouvent toujours.</translation>
    </message>
    <message>
        <source>%L1 of the %L2 files on the card were copied and checked %3 into %4 and are still there.</source>
        <translation>%L1 des %L2 fichiers de la carte ont été copiés et vérifiés %3 dans %4 et s’y trouvent toujours.</translation>
    </message>
    <message>
        <source>Copy none of them into %1?</source>
        <translation>N’en copier aucun dans %1 ?</translation>
    </message>
    <message>
        <source>Copy only the new file into %1?</source>
        <translation>Copier seulement le nouveau fichier dans %1 ?</translation>
    </message>
    <message>
        <source>Copy only the %L1 new files into %2?</source>
        <translation>Copier seulement les %L1 nouveaux fichiers dans %2 ?</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 is gone.</source>
        <translation>%1 copié à nouveau : sa copie dans %2 n’est plus là.</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 was changed.</source>
        <translation>%1 copié à nouveau : sa copie dans %2 a été modifiée.</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 is on a disk that is not plugged in.</source>
        <translation>%1 copié à nouveau : sa copie dans %2 est sur un disque qui n’est pas branché.</translation>
    </message>
</context>
<context>
    <name>FileException</name>
    <message>
        <source></source>
        <comment>The error boxes of file operations. In every text, %1 is the path of the file or folder, with its drive letter first, or the words for an unnamed file.</comment>
        <translation></translation>
    </message>
    <message>
        <source>An unknown error occurred while accessing %1.</source>
        <translation>Une erreur inconnue s’est produite lors de l’accès à %1.</translation>
    </message>
    <message>
        <source>%1 was not found.</source>
        <translation>%1 est introuvable.</translation>
    </message>
    <message>
        <source>%1 contains an invalid path.</source>
        <translation>%1 contient un chemin non valide.</translation>
    </message>
    <message>
        <source>%1 could not be opened because there are too many open files.</source>
        <translation>%1 n’a pas pu être ouvert, car trop de fichiers sont ouverts.</translation>
    </message>
    <message>
        <source>Access to %1 was denied.</source>
        <translation>L’accès à %1 a été refusé.</translation>
    </message>
    <message>
        <source>An invalid file handle was associated with %1.</source>
        <translation>Un descripteur de fichier non valide était associé à %1.</translation>
    </message>
    <message>
        <source>%1 could not be removed because it is the current directory.</source>
        <translation>%1 n’a pas pu être supprimé, car c’est le dossier courant.</translation>
    </message>
    <message>
        <source>%1 could not be created because the directory is full.</source>
        <translation>%1 n’a pas pu être créé, car le dossier est plein.</translation>
    </message>
    <message>
        <source>Seek failed on %1</source>
        <translation>Échec du positionnement dans %1</translation>
    </message>
    <message>
        <source>A hardware I/O error was reported while accessing %1.</source>
        <translation>Une erreur matérielle d’entrée/sortie a été signalée lors de l’accès à %1.</translation>
    </message>
    <message>
        <source>A sharing violation occurred while accessing %1.</source>
        <translation>Une violation de partage s’est produite lors de l’accès à %1.</translation>
    </message>
    <message>
        <source>A locking violation occurred while accessing %1.</source>
        <translation>Une violation de verrou s’est produite lors de l’accès à %1.</translation>
    </message>
    <message>
        <source>Disk full while accessing %1.</source>
        <translation>Disque plein lors de l’accès à %1.</translation>
    </message>
    <message>
        <source>An attempt was made to access %1 past its end.</source>
        <translation>Une tentative d’accès au-delà de la fin de %1 a eu lieu.</translation>
    </message>
    <message>
        <source>The name of %1 cannot be stored on that disk.</source>
        <translation>Le nom de %1 ne peut pas être enregistré sur ce disque.</translation>
    </message>
    <message>
        <source>an unnamed file</source>
        <extracomment>Stands for %1 in the other texts when a file has no name.</extracomment>
        <translation>(fichier sans nom)</translation>
    </message>
    <message>
        <source>input/output error</source>
        <extracomment>Why a disk or folder cannot be read.</extracomment>
        <translation>erreur d’entrée/sortie</translation>
    </message>
    <message>
        <source>its disk no longer answers</source>
        <extracomment>Why a disk or folder cannot be read: the program that drives the disk has ended.</extracomment>
        <translation>son disque ne répond plus</translation>
    </message>
    <message>
        <source>access denied</source>
        <translation>accès refusé</translation>
    </message>
    <message>
        <source>no disk in the drive</source>
        <translation>aucun disque dans le lecteur</translation>
    </message>
    <message>
        <source>error %1</source>
        <extracomment>%1 is the system&apos;s number for an error.</extracomment>
        <translation>erreur %1</translation>
    </message>
</context>
<context>
    <name>FileMgmt</name>
    <message>
        <source>%1 is not empty: only empty folders can be deleted.</source>
        <extracomment>%1 is the path of the folder.</extracomment>
        <translation>%1 n’est pas vide : seuls les dossiers vides peuvent être supprimés.</translation>
    </message>
    <message>
        <source>The link %1 will be deleted; the folder it points to and its contents stay.</source>
        <extracomment>%1 is the name of a symbolic link to a folder.</extracomment>
        <translation>Le lien %1 sera supprimé ; le dossier vers lequel il pointe et son contenu restent.</translation>
    </message>
    <message>
        <source>The link %1 will be deleted; the file it points to stays.</source>
        <extracomment>%1 is the name of a symbolic link to a file, or to nothing.</extracomment>
        <translation>Le lien %1 sera supprimé ; le fichier vers lequel il pointe reste.</translation>
    </message>
    <message>
        <source>The empty folder %1 will be deleted.</source>
        <extracomment>%1 is the path of the folder.</extracomment>
        <translation>Le dossier vide %1 sera supprimé.</translation>
    </message>
    <message>
        <source>%1 will be deleted for good; it does not go to the trash.</source>
        <extracomment>%1 is the name of the file.</extracomment>
        <translation>%1 sera supprimé définitivement ; il ne va pas dans la corbeille.</translation>
    </message>
    <message>
        <source>New Folder</source>
        <extracomment>The name a new folder gets on disk, until the user types one.</extracomment>
        <translation>Nouveau dossier</translation>
    </message>
</context>
<context>
    <name>FilesOutside</name>
    <message numerus="yes">
        <source>Not copied: %Ln file (%1) in %2</source>
        <translation>
            <numerusform>Non copié : %Ln fichier (%1) dans %2</numerusform>
            <numerusform>Non copiés : %Ln fichiers (%1) dans %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Not copied: %Ln files (%1) in %2</source>
        <translation>
            <numerusform>Non copié : %Ln fichier (%1) dans %2</numerusform>
            <numerusform>Non copiés : %Ln fichiers (%1) dans %2</numerusform>
        </translation>
    </message>
    <message>
        <source>1 file (%1)</source>
        <translation>1 fichier (%1)</translation>
    </message>
    <message>
        <source>%L1 files (%2)</source>
        <translation>%L1 fichiers (%2)</translation>
    </message>
    <message>
        <source>%1 and %L2 more</source>
        <extracomment>%1 is a list of folders, %2 how many more there are.</extracomment>
        <translation>%1 et %L2 autres</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>%1 is a list of folders, %2 the last folder.</extracomment>
        <translation>%1 et %2</translation>
    </message>
</context>
<context>
    <name>PathTree</name>
    <message>
        <source>%1 free</source>
        <extracomment>%1 is an amount of room on a disk, such as 12.1 GB.</extracomment>
        <translation>%1 libres</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 is a volume&apos;s label, %2 its size, file system, free room and mount point.</extracomment>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <extracomment>Shown beside a folder or disk whose listing failed; %1 is why, such as &quot;input/output error&quot;.</extracomment>
        <translation>illisible : %1</translation>
    </message>
</context>
<context>
    <name>ProgressLine</name>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 is the name of the file being copied, %2 how far the copy has come.</extracomment>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>%1 of %2, stalled</source>
        <translation>%1 sur %2, bloqué</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>%1 of %2, %3</source>
        <translation>%1 sur %2, %3</translation>
    </message>
    <message>
        <source>%1 of %2, %3, less than a minute left</source>
        <translation>%1 sur %2, %3, moins d’une minute restante</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln minute left</source>
        <translation>
            <numerusform>%1 sur %2, %3, environ %Ln minute restante</numerusform>
            <numerusform>%1 sur %2, %3, environ %Ln minutes restantes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln minutes left</source>
        <translation>
            <numerusform>%1 sur %2, %3, environ %Ln minute restante</numerusform>
            <numerusform>%1 sur %2, %3, environ %Ln minutes restantes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln hours left</source>
        <translation>
            <numerusform>%1 sur %2, %3, environ %Ln heure restante</numerusform>
            <numerusform>%1 sur %2, %3, environ %Ln heures restantes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Error in copying file %1</source>
        <extracomment>%1 is the path of a file on the card.</extracomment>
        <translation>Erreur lors de la copie du fichier %1</translation>
    </message>
    <message>
        <source>Error in copying the file to %1</source>
        <extracomment>%1 is the path the copy was to have in the destination folder.</extracomment>
        <translation>Erreur lors de la copie du fichier dans %1</translation>
    </message>
    <message>
        <source>Progress of the copy</source>
        <translation>Progression de la copie</translation>
    </message>
    <message>
        <source>Stopping the copy ...</source>
        <translation>Arrêt de la copie ...</translation>
    </message>
    <message>
        <source>Writing to the disk ...</source>
        <translation>Écriture sur le disque ...</translation>
    </message>
    <message>
        <source>Checking copy %L1 of %L2 ...</source>
        <translation>Vérification de la copie %L1 sur %L2 ...</translation>
    </message>
</context>
<context>
    <name>Resources</name>
    <message>
        <source></source>
        <comment>The controls of the main window, the About box and the progress window, the window&apos;s menu and the item menu of the folder trees.</comment>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Réinitialiser</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>About Tollivander</source>
        <translation>À propos de Tollivander</translation>
    </message>
    <message>
        <source>Tollivander Version %1</source>
        <extracomment>%1 is the version, such as 1.0.0.2.</extracomment>
        <translation>Tollivander version %1</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 kestu</source>
        <translation>Copyright (C) 2026 kestu</translation>
    </message>
    <message>
        <source>License: GNU GPL version 3 or later</source>
        <translation>Licence : GNU GPL version 3 ou ultérieure</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copying Files</source>
        <translation>Copie des fichiers</translation>
    </message>
    <message>
        <source>Copying files ...</source>
        <translation>Copie des fichiers ...</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <extracomment>Stops the copy; the file being written is thrown away.</extracomment>
        <translation>&amp;Arrêter</translation>
    </message>
    <message>
        <source>&amp;About Tollivander...</source>
        <translation>À &amp;propos de Tollivander...</translation>
    </message>
    <message>
        <source>Popup Menu</source>
        <translation>Menu contextuel</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>&amp;New Folder</source>
        <extracomment>The menu entry that makes a folder.</extracomment>
        <translation>&amp;Nouveau dossier</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Renommer</translation>
    </message>
    <message>
        <source>Into a folder for each &amp;day</source>
        <extracomment>Under the destination folders: the copies go into a sub-folder named by the day each picture was taken.</extracomment>
        <translation>&amp;Dans un dossier pour chaque jour</translation>
    </message>
</context>
<context>
    <name>VerdictPanel</name>
    <message>
        <source>This answer is for the card %1.</source>
        <extracomment>%1 is the card&apos;s label and letter, &quot;EOS_DIGITAL (f:)&quot;.</extracomment>
        <translation>Cette réponse concerne la carte %1.</translation>
    </message>
    <message>
        <source>%1 was removed; this answer was for that card</source>
        <extracomment>%1 is the card&apos;s label and letter, &quot;EOS_DIGITAL (f:)&quot;.</extracomment>
        <translation>%1 a été retirée ; cette réponse concernait cette carte</translation>
    </message>
</context>
</TS>
