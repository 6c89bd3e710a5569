<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CMainApp</name>
    <message>
        <source>Tollivander needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty).</source>
        <translation>Tollivander braucht eine grafische Anzeige, doch keine ist eingestellt (DISPLAY und WAYLAND_DISPLAY sind leer).</translation>
    </message>
    <message>
        <source>Start it from a desktop session.</source>
        <translation>Starten Sie es aus einer Desktop-Sitzung.</translation>
    </message>
</context>
<context>
    <name>CMainDialog</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Source folders</source>
        <translation>Quellordner</translation>
    </message>
    <message>
        <source>Destination folders</source>
        <translation>Zielordner</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Ein unbekannter Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>CardEject</name>
    <message>
        <source>Eject the card</source>
        <translation>Karte auswerfen</translation>
    </message>
    <message>
        <source>Ejecting the card…</source>
        <translation>Die Karte wird ausgeworfen …</translation>
    </message>
    <message>
        <source>Card ejected</source>
        <translation>Karte ausgeworfen</translation>
    </message>
    <message>
        <source>Card not ejected</source>
        <translation>Karte nicht ausgeworfen</translation>
    </message>
    <message>
        <source>You can remove the card now.</source>
        <translation>Sie können die Karte jetzt entnehmen.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: a program is still using it. Close that program, then eject the card again.</source>
        <translation>Die Karte kann nicht ausgeworfen werden: Ein Programm verwendet sie noch. Schließen Sie dieses Programm und werfen Sie die Karte dann erneut aus.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it.</source>
        <translation>Die Karte kann nicht ausgeworfen werden: Sie sind nicht berechtigt, sie auszuwerfen.</translation>
    </message>
    <message>
        <source>The card is no longer mounted: it was already ejected or removed.</source>
        <translation>Die Karte ist nicht mehr eingehängt: Sie wurde bereits ausgeworfen oder entnommen.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: %1</source>
        <translation>Die Karte kann nicht ausgeworfen werden: %1</translation>
    </message>
    <message>
        <source>&amp;Eject the card</source>
        <translation>Karte aus&amp;werfen</translation>
    </message>
    <message>
        <source>The card is unmounted, but another volume on it is still mounted. Eject that one too before you remove the card.</source>
        <translation>Die Karte ist ausgehängt, aber ein anderer Datenträger auf ihr ist noch eingehängt. Werfen Sie auch diesen aus, bevor Sie die Karte entnehmen.</translation>
    </message>
    <message>
        <source>Card unmounted</source>
        <translation>Karte ausgehängt</translation>
    </message>
    <message>
        <source>The card&apos;s file system is unmounted, but the reader did not eject it: you can still remove the card safely.</source>
        <translation>Das Dateisystem der Karte ist ausgehängt, aber das Lesegerät hat sie nicht ausgeworfen: Sie können die Karte trotzdem gefahrlos entnehmen.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it; it was mounted by the system (fstab).</source>
        <translation>Die Karte kann nicht ausgeworfen werden: Sie sind nicht berechtigt, sie auszuwerfen; sie wurde vom System eingehängt (fstab).</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it; it was mounted by another user.</source>
        <translation>Die Karte kann nicht ausgeworfen werden: Sie sind nicht berechtigt, sie auszuwerfen; sie wurde von einem anderen Benutzer eingehängt.</translation>
    </message>
    <message>
        <source>The card is still mounted at %1: do not remove it yet. Unmount it there, then eject the card again.</source>
        <extracomment>%1 is the list of places where the card is mounted: drives (e:) or folders.</extracomment>
        <translation>Die Karte ist noch unter %1 eingehängt: Entnehmen Sie sie noch nicht. Hängen Sie sie dort aus und werfen Sie die Karte dann erneut aus.</translation>
    </message>
</context>
<context>
    <name>CardItself</name>
    <message>
        <source>%1 is on the card itself: copies there are lost when the card is erased. Copy there anyway?</source>
        <translation>%1 liegt auf der Speicherkarte selbst: Kopien dort gehen verloren, wenn die Speicherkarte gelöscht wird. Trotzdem dorthin kopieren?</translation>
    </message>
    <message>
        <source>Not copied: %1 is on the card itself.</source>
        <translation>Nicht kopiert: %1 liegt auf der Speicherkarte selbst.</translation>
    </message>
    <message>
        <source>%1 is on the card itself: its copies are lost when the card is erased.</source>
        <translation>%1 liegt auf der Speicherkarte selbst: die Kopien dort gehen verloren, wenn die Speicherkarte gelöscht wird.</translation>
    </message>
    <message>
        <source>%1 are on the card itself: their copies are lost when the card is erased.</source>
        <translation>%1 liegen auf der Speicherkarte selbst: die Kopien dort gehen verloren, wenn die Speicherkarte gelöscht wird.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options] [card...]</source>
        <extracomment>%1 is the command that started the program. [card...] is written as in the list of arguments.</extracomment>
        <translation>Aufruf: %1 [Optionen] [Karte...]</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 kestu</source>
        <translation>Copyright (C) 2026 kestu</translation>
    </message>
    <message>
        <source>License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.</source>
        <translation>Lizenz GPLv3+: GNU GPL Version 3 oder neuer &lt;https://gnu.org/licenses/gpl.html&gt;.</translation>
    </message>
    <message>
        <source>This is free software: you are free to change and redistribute it.</source>
        <translation>Dies ist freie Software: Sie dürfen sie verändern und weitergeben.</translation>
    </message>
    <message>
        <source>There is NO WARRANTY, to the extent permitted by law.</source>
        <translation>Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.</translation>
    </message>
    <message>
        <source>Copies the pictures of a camera&apos;s memory card into folders.</source>
        <translation>Kopiert die Bilder von der Speicherkarte einer Kamera in Ordner.</translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation>Zeigt diese Hilfe und beendet das Programm.</translation>
    </message>
    <message>
        <source>Shows the version and licence and exits.</source>
        <translation>Zeigt Version und Lizenz und beendet das Programm.</translation>
    </message>
    <message>
        <source>A camera card to open on instead of the first one found: its mount point, a folder on it, or a file:// URI of either.</source>
        <translation>Eine Speicherkarte, die das Fenster statt der zuerst gefundenen öffnet: ihr Einhängepunkt, ein Ordner darauf oder eine file://-URI eines der beiden.</translation>
    </message>
    <message>
        <source>[card...]</source>
        <extracomment>The arguments&apos; place in the usage line, written as there.</extracomment>
        <translation>[Karte...]</translation>
    </message>
    <message>
        <source>%1: %2 is on no camera card, so the window opens as without it</source>
        <extracomment>%1 is the command that started the program, %2 the folder or URI given to it.</extracomment>
        <translation>%1: %2 liegt auf keiner Speicherkarte, daher öffnet sich das Fenster wie ohne diese Angabe</translation>
    </message>
    <message>
        <source>card</source>
        <extracomment>The arguments&apos; name in the list of arguments, as in [card...].</extracomment>
        <translation>Karte</translation>
    </message>
</context>
<context>
    <name>CommandReport</name>
    <message>
        <source>1 second</source>
        <translation>1 Sekunde</translation>
    </message>
    <message>
        <source>%L1 seconds</source>
        <translation>%L1 Sekunden</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <source>%L1 minutes</source>
        <translation>%L1 Minuten</translation>
    </message>
    <message>
        <source>%L1 h %L2 min</source>
        <translation>%L1 Std. %L2 Min.</translation>
    </message>
    <message>
        <source>Copy complete</source>
        <translation>Kopieren abgeschlossen</translation>
    </message>
    <message>
        <source>Copy not complete</source>
        <translation>Kopieren nicht abgeschlossen</translation>
    </message>
    <message>
        <source>1 file (%1) copied to %2 and checked in %3.</source>
        <translation>1 Datei (%1) nach %2 kopiert und in %3 geprüft.</translation>
    </message>
    <message>
        <source>%L1 files (%2) copied to %3 and checked in %4.</source>
        <translation>%L1 Dateien (%2) nach %3 kopiert und in %4 geprüft.</translation>
    </message>
    <message>
        <source>%L1 of %L2 files copied and checked.</source>
        <translation>%L1 von %L2 Dateien kopiert und geprüft.</translation>
    </message>
    <message>
        <source>Record of the checked copies: %1</source>
        <translation>Protokoll der geprüften Kopien: %1</translation>
    </message>
    <message>
        <source>The card can be erased.</source>
        <translation>Die Speicherkarte kann gelöscht werden.</translation>
    </message>
    <message>
        <source>Do not erase the card.</source>
        <translation>Löschen Sie die Speicherkarte nicht.</translation>
    </message>
    <message>
        <source>%1 and %L2 more</source>
        <translation>%1 und %L2 weitere</translation>
    </message>
    <message>
        <source>%1 had been left incomplete by a copy that was cut off; it was copied again</source>
        <extracomment>A file of the program's own, named but never checked by a copy that a power cut or a crash ended.</extracomment>
        <translation>%1 war von einem abgebrochenen Kopiervorgang unvollständig zurückgelassen worden; die Datei wurde erneut kopiert</translation>
    </message>
    <message>
        <source>1 link on the card was not copied: %1</source>
        <extracomment>A link on the card points elsewhere (a file or a folder); it is never followed.</extracomment>
        <translation>1 Verknüpfung auf der Speicherkarte wurde nicht kopiert: %1</translation>
    </message>
    <message>
        <source>%L1 links on the card were not copied: %2</source>
        <translation>%L1 Verknüpfungen auf der Speicherkarte wurden nicht kopiert: %2</translation>
    </message>
    <message>
        <source>No record of the checked copies could be kept: %1</source>
        <extracomment>%1 says why, as a whole sentence.</extracomment>
        <translation>Es konnte kein Protokoll der geprüften Kopien angelegt werden: %1</translation>
    </message>
    <message>
        <source>Not in the record, as xxhsum cannot check a name with a line break: %1</source>
        <extracomment>%1 is a list of copies whose names hold a line break.</extracomment>
        <translation>Nicht im Protokoll, da xxhsum keinen Namen mit Zeilenumbruch prüfen kann: %1</translation>
    </message>
    <message>
        <source>Do not erase the card: %1 was not copied.</source>
        <extracomment>%1 is the files and their size, &quot;2 files (419.4 MB) in e:PRIVATEM4ROOTCLIP&quot;.</extracomment>
        <translation>Löschen Sie die Karte nicht: %1 wurde nicht kopiert.</translation>
    </message>
    <message>
        <source>Do not erase the card: %1 were not copied.</source>
        <translation>Löschen Sie die Karte nicht: %1 wurden nicht kopiert.</translation>
    </message>
    <message>
        <source>The file (%1) was already in %2 and matches the card.</source>
        <translation>Die Datei (%1) war bereits in %2 und stimmt mit der Karte überein.</translation>
    </message>
    <message>
        <source>All %L1 files (%2) were already in %3 and match the card.</source>
        <translation>Alle %L1 Dateien (%2) waren bereits in %3 und stimmen mit der Karte überein.</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message numerus="yes">
        <source>1 file (%1) copied to %2 and checked: it is on %n disk.</source>
        <translation>
            <numerusform>1 Datei (%1) nach %2 kopiert und geprüft: Sie ist auf %n Datenträger.</numerusform>
            <numerusform>1 Datei (%1) nach %2 kopiert und geprüft: Sie ist auf %n Datenträgern.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>1 file (%1) copied to %2 and checked: it is on %n disks.</source>
        <translation>
            <numerusform>1 Datei (%1) nach %2 kopiert und geprüft: Sie ist auf %n Datenträger.</numerusform>
            <numerusform>1 Datei (%1) nach %2 kopiert und geprüft: Sie ist auf %n Datenträgern.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%L1 files (%2) copied to %3 and checked: every file is on %n disk.</source>
        <translation>
            <numerusform>%L1 Dateien (%2) nach %3 kopiert und geprüft: Jede Datei ist auf %n Datenträger.</numerusform>
            <numerusform>%L1 Dateien (%2) nach %3 kopiert und geprüft: Jede Datei ist auf %n Datenträgern.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%L1 files (%2) copied to %3 and checked: every file is on %n disks.</source>
        <translation>
            <numerusform>%L1 Dateien (%2) nach %3 kopiert und geprüft: Jede Datei ist auf %n Datenträger.</numerusform>
            <numerusform>%L1 Dateien (%2) nach %3 kopiert und geprüft: Jede Datei ist auf %n Datenträgern.</numerusform>
        </translation>
    </message>
    <message>
        <source>Not copied to %1: %2</source>
        <translation>Nicht nach %1 kopiert: %2</translation>
    </message>
    <message>
        <source>Nothing new to copy to %1: all %L2 files are in %3 (checked again now).</source>
        <extracomment>%1 is the destination, %3 the folders that hold the copies of earlier commands.</extracomment>
        <translation>Nichts Neues nach %1 zu kopieren: alle %L2 Dateien sind in %3 (jetzt erneut geprüft).</translation>
    </message>
    <message>
        <source>1 new file copied to %1 and checked</source>
        <translation>1 neue Datei nach %1 kopiert und geprüft</translation>
    </message>
    <message>
        <source>%L1 new files copied to %2 and checked</source>
        <translation>%L1 neue Dateien nach %2 kopiert und geprüft</translation>
    </message>
    <message>
        <source>%1, 1 more was there already</source>
        <translation>%1, 1 weitere war schon dort</translation>
    </message>
    <message>
        <source>%1, %L2 more were there already</source>
        <translation>%1, %L2 weitere waren schon dort</translation>
    </message>
    <message>
        <source>the other one is in %1 (checked again now)</source>
        <translation>die andere ist in %1 (jetzt erneut geprüft)</translation>
    </message>
    <message>
        <source>the other %L1 are in %2 (checked again now)</source>
        <translation>die anderen %L1 sind in %2 (jetzt erneut geprüft)</translation>
    </message>
    <message>
        <source>%1; %2.</source>
        <extracomment>Two halves of one sentence: what was copied now, and where the others are.</extracomment>
        <translation>%1; %2.</translation>
    </message>
    <message>
        <source>%L1 more files copied again, as their earlier copies no longer count.</source>
        <translation>%L1 weitere Dateien erneut kopiert, da ihre früheren Kopien nicht mehr zählen.</translation>
    </message>
    <message>
        <source>1 more file of the card is in %1 (checked again now).</source>
        <translation>1 weitere Datei der Karte ist in %1 (jetzt erneut geprüft).</translation>
    </message>
    <message>
        <source>%L1 more files of the card are in %2 (checked again now).</source>
        <translation>%L1 weitere Dateien der Karte sind in %2 (jetzt erneut geprüft).</translation>
    </message>
    <message>
        <source>The card can be erased</source>
        <translation>Die Speicherkarte kann gelöscht werden</translation>
    </message>
    <message>
        <source>Do not erase the card</source>
        <translation>Löschen Sie die Speicherkarte nicht</translation>
    </message>
    <message>
        <source>%1 is a desktop share: its copies were read back, but the share cannot confirm they are stored.</source>
        <translation>%1 ist eine Freigabe des Desktops: ihre Kopien wurden zurückgelesen, aber die Freigabe kann nicht bestätigen, dass sie gespeichert sind.</translation>
    </message>
    <message>
        <source>%1: the file, checked.</source>
        <translation>%1: die Datei, geprüft.</translation>
    </message>
    <message>
        <source>%1: all %L2 files, checked.</source>
        <translation>%1: alle %L2 Dateien, geprüft.</translation>
    </message>
    <message>
        <source>%1: %L2 of %L3, %4.</source>
        <extracomment>%1 is a destination, %2 of %3 its checked copies of the card&apos;s files, %4 what stopped it.</extracomment>
        <translation>%1: %L2 von %L3, %4.</translation>
    </message>
    <message>
        <source>checked</source>
        <translation>geprüft</translation>
    </message>
    <message>
        <source>1 file (%1) copied to %2 and checked in %3: it is on 1 disk.</source>
        <translation>1 Datei (%1) nach %2 kopiert und in %3 geprüft: Sie ist auf 1 Datenträger.</translation>
    </message>
    <message>
        <source>%L1 files (%2) copied to %3 and checked in %4: every file is on 1 disk.</source>
        <translation>%L1 Dateien (%2) nach %3 kopiert und in %4 geprüft: Jede Datei ist auf 1 Datenträger.</translation>
    </message>
</context>
<context>
    <name>CopiedMarks</name>
    <message>
        <source>copied on %1 to %2</source>
        <extracomment>%1 is a date, 2027-01-04; %2 the folder of the copy.</extracomment>
        <translation>am %1 nach %2 kopiert</translation>
    </message>
    <message>
        <source>all %L1 files %2</source>
        <translation>alle %L1 Dateien %2</translation>
    </message>
    <message>
        <source>%L1 of %L2 files %3</source>
        <translation>%L1 von %L2 Dateien %3</translation>
    </message>
</context>
<context>
    <name>CopyCommand</name>
    <message>
        <source>Select the destination directory where the image files will be stored</source>
        <translation>Wählen Sie den Zielordner, in dem die Bilddateien gespeichert werden sollen</translation>
    </message>
    <message>
        <source>Select the source directory that contains the image files</source>
        <translation>Wählen Sie den Quellordner, der die Bilddateien enthält</translation>
    </message>
    <message>
        <source>The card changed during the copy: %1 is new or was changed after it was copied. Copy again before you erase the card.</source>
        <translation>Die Speicherkarte hat sich während des Kopierens geändert: %1 ist neu oder wurde nach dem Kopieren verändert. Kopieren Sie erneut, bevor Sie die Speicherkarte löschen.</translation>
    </message>
    <message>
        <source>The card changed during the copy: %1 and 1 more file are new or were changed after they were copied. Copy again before you erase the card.</source>
        <translation>Die Speicherkarte hat sich während des Kopierens geändert: %1 und 1 weitere Datei sind neu oder wurden nach dem Kopieren verändert. Kopieren Sie erneut, bevor Sie die Speicherkarte löschen.</translation>
    </message>
    <message>
        <source>The card changed during the copy: %1 and %L2 more files are new or were changed after they were copied. Copy again before you erase the card.</source>
        <translation>Die Speicherkarte hat sich während des Kopierens geändert: %1 und %L2 weitere Dateien sind neu oder wurden nach dem Kopieren verändert. Kopieren Sie erneut, bevor Sie die Speicherkarte löschen.</translation>
    </message>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Ein unbekannter Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>%1 needs %2, but only %3 is free there.</source>
        <translation>%1 braucht %2, dort sind aber nur %3 frei.</translation>
    </message>
    <message>
        <source>%1 needs %2, but only %3 is free there. Copy anyway?</source>
        <translation>%1 braucht %2, dort sind aber nur %3 frei. Trotzdem kopieren?</translation>
    </message>
    <message>
        <source>The list of unfinished copies cannot be kept: %1 A copy cut off may leave hidden files in %2.</source>
        <extracomment>%1 says why, as a whole sentence; %2 is the destination folder.</extracomment>
        <translation>Die Liste der unfertigen Kopien kann nicht geführt werden: %1 Ein abgebrochener Kopiervorgang kann versteckte Dateien in %2 zurücklassen.</translation>
    </message>
    <message>
        <source>Copy anyway?</source>
        <translation>Trotzdem kopieren?</translation>
    </message>
    <message>
        <source>You stopped the copy.</source>
        <translation>Sie haben das Kopieren angehalten.</translation>
    </message>
    <message>
        <source>The card also holds %1 outside the checked folders, in %2. Copy it as well?</source>
        <extracomment>%1 is the files and their size, &quot;2 files (419.4 MB)&quot;; %2 the folders that hold them.</extracomment>
        <translation>Die Karte enthält außerdem %1 außerhalb der markierten Ordner, in %2. Soll sie auch kopiert werden?</translation>
    </message>
    <message>
        <source>The card also holds %1 outside the checked folders, in %2. Copy them as well?</source>
        <translation>Die Karte enthält außerdem %1 außerhalb der markierten Ordner, in %2. Sollen sie auch kopiert werden?</translation>
    </message>
    <message>
        <source>%1 in %2</source>
        <translation>%1 in %2</translation>
    </message>
    <message>
        <source>The card was removed while %1 was being copied.</source>
        <extracomment>%1 is the file of the card that was being read.</extracomment>
        <translation>Die Karte wurde entfernt, während %1 kopiert wurde.</translation>
    </message>
    <message>
        <source>The card could not be read at %1: it may be damaged, or not firmly in its reader.</source>
        <extracomment>%1 is the file of the card that could not be read.</extracomment>
        <translation>Die Karte konnte bei %1 nicht gelesen werden: Sie ist vielleicht beschädigt oder sitzt nicht fest im Lesegerät.</translation>
    </message>
    <message>
        <source>The disk of %1 was removed during the copy.</source>
        <extracomment>%1 is the folder the copies were going to.</extracomment>
        <translation>Der Datenträger von %1 wurde während des Kopierens entfernt.</translation>
    </message>
    <message>
        <source>The disk is full: there was no room left for %1.</source>
        <extracomment>%1 is the copy that did not fit.</extracomment>
        <translation>Der Datenträger ist voll: Für %1 war kein Platz mehr.</translation>
    </message>
    <message>
        <source>%1 is too large for the file system of that disk.</source>
        <translation>%1 ist zu groß für das Dateisystem dieses Datenträgers.</translation>
    </message>
    <message>
        <source>The name of %1 cannot be stored on that disk.</source>
        <translation>Der Name von %1 kann auf diesem Datenträger nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>That disk can only be read: %1 could not be written.</source>
        <translation>Dieser Datenträger kann nur gelesen werden: %1 konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The disk could not be written at %1: it may be failing.</source>
        <translation>Der Datenträger konnte bei %1 nicht beschrieben werden: Er ist vielleicht defekt.</translation>
    </message>
    <message>
        <source>Ctrl+click another folder to add a backup disk</source>
        <extracomment>Under the destination folders: how a second disk gets the same copies.</extracomment>
        <translation>Strg+Klick auf einen weiteren Ordner fügt einen Sicherungsdatenträger hinzu</translation>
    </message>
    <message>
        <source>Check the folder to copy into — %1</source>
        <extracomment>%1 says how to add a backup disk.</extracomment>
        <translation>Markieren Sie den Ordner, in den kopiert wird — %1</translation>
    </message>
    <message>
        <source>Copy into %1 — %2</source>
        <extracomment>%1 names the checked destination folders, %2 says how to add a backup disk.</extracomment>
        <translation>Kopieren nach %1 — %2</translation>
    </message>
    <message>
        <source>a copy did not come back from the disk as it was written</source>
        <translation>eine Kopie kam nicht so von der Platte zurück, wie sie geschrieben wurde</translation>
    </message>
    <message>
        <source>the disk was removed</source>
        <translation>der Datenträger wurde entfernt</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
    <message>
        <source>the disk does not answer</source>
        <translation>der Datenträger antwortet nicht</translation>
    </message>
    <message>
        <source>the disk can only be read</source>
        <translation>der Datenträger kann nur gelesen werden</translation>
    </message>
    <message>
        <source>the disk could not be written</source>
        <translation>der Datenträger konnte nicht beschrieben werden</translation>
    </message>
    <message>
        <source>it could not be written: %1</source>
        <extracomment>%1 is the file layer&apos;s message, a whole sentence.</extracomment>
        <translation>er konnte nicht beschrieben werden: %1</translation>
    </message>
    <message>
        <source>%1: %2; the copy goes on to %3</source>
        <extracomment>%1 is the destination that stopped, %2 why (&quot;the disk was removed&quot;), %3 those that go on.</extracomment>
        <translation>%1: %2; das Kopieren geht nach %3 weiter</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 is not plugged in.</source>
        <translation>%1 ist nicht angeschlossen.</translation>
    </message>
    <message>
        <source>%1 are not plugged in.</source>
        <translation>%1 sind nicht angeschlossen.</translation>
    </message>
    <message>
        <source>%1 is not plugged in: Copy will write to %2 only</source>
        <translation>%1 ist nicht angeschlossen: Kopieren schreibt nur nach %2</translation>
    </message>
    <message>
        <source>%1 are not plugged in: Copy will write to %2 only</source>
        <translation>%1 sind nicht angeschlossen: Kopieren schreibt nur nach %2</translation>
    </message>
</context>
<context>
    <name>EarlierCopies</name>
    <message>
        <source>on %1</source>
        <extracomment>%1 is a date, 2027-01-04.</extracomment>
        <translation>am %1</translation>
    </message>
    <message>
        <source>between %1 and %2</source>
        <extracomment>%1 and %2 are dates, 2027-01-02 and 2027-01-04.</extracomment>
        <translation>zwischen %1 und %2</translation>
    </message>
    <message>
        <source>All %L1 files on the card were copied and checked %2 into %3 and are still there.</source>
        <extracomment>%1 of the %2 files; %3 is &quot;on 2027-01-04&quot;; %4 the folders of the copies; %5 those of this copy.</extracomment>
        <translation>Alle %L1 Dateien der Karte wurden %2 nach %3 kopiert und geprüft und sind noch dort.</translation>
    </message>
    <message>
        <source>%L1 of the %L2 files on the card were copied and checked %3 into %4 and are still there.</source>
        <translation>%L1 der %L2 Dateien der Karte wurden %3 nach %4 kopiert und geprüft und sind noch dort.</translation>
    </message>
    <message>
        <source>Copy none of them into %1?</source>
        <translation>Keine davon nach %1 kopieren?</translation>
    </message>
    <message>
        <source>Copy only the new file into %1?</source>
        <translation>Nur die neue Datei nach %1 kopieren?</translation>
    </message>
    <message>
        <source>Copy only the %L1 new files into %2?</source>
        <translation>Nur die %L1 neuen Dateien nach %2 kopieren?</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 is gone.</source>
        <translation>%1 erneut kopiert: die Kopie in %2 ist nicht mehr da.</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 was changed.</source>
        <translation>%1 erneut kopiert: die Kopie in %2 wurde verändert.</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 is on a disk that is not plugged in.</source>
        <translation>%1 erneut kopiert: die Kopie in %2 ist auf einem Datenträger, der nicht angeschlossen ist.</translation>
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
        <translation>Beim Zugriff auf %1 ist ein unbekannter Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>%1 was not found.</source>
        <translation>%1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>%1 contains an invalid path.</source>
        <translation>%1 enthält einen ungültigen Pfad.</translation>
    </message>
    <message>
        <source>%1 could not be opened because there are too many open files.</source>
        <translation>%1 konnte nicht geöffnet werden, weil zu viele Dateien geöffnet sind.</translation>
    </message>
    <message>
        <source>Access to %1 was denied.</source>
        <translation>Der Zugriff auf %1 wurde verweigert.</translation>
    </message>
    <message>
        <source>An invalid file handle was associated with %1.</source>
        <translation>Mit %1 war ein ungültiges Dateihandle verknüpft.</translation>
    </message>
    <message>
        <source>%1 could not be removed because it is the current directory.</source>
        <translation>%1 konnte nicht entfernt werden, weil es der aktuelle Ordner ist.</translation>
    </message>
    <message>
        <source>%1 could not be created because the directory is full.</source>
        <translation>%1 konnte nicht angelegt werden, weil der Ordner voll ist.</translation>
    </message>
    <message>
        <source>Seek failed on %1</source>
        <translation>Positionieren in %1 ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>A hardware I/O error was reported while accessing %1.</source>
        <translation>Beim Zugriff auf %1 wurde ein Ein-/Ausgabefehler der Hardware gemeldet.</translation>
    </message>
    <message>
        <source>A sharing violation occurred while accessing %1.</source>
        <translation>Beim Zugriff auf %1 ist eine Freigabeverletzung aufgetreten.</translation>
    </message>
    <message>
        <source>A locking violation occurred while accessing %1.</source>
        <translation>Beim Zugriff auf %1 ist eine Sperrverletzung aufgetreten.</translation>
    </message>
    <message>
        <source>Disk full while accessing %1.</source>
        <translation>Datenträger voll beim Zugriff auf %1.</translation>
    </message>
    <message>
        <source>An attempt was made to access %1 past its end.</source>
        <translation>Es wurde versucht, über das Ende von %1 hinaus zuzugreifen.</translation>
    </message>
    <message>
        <source>an unnamed file</source>
        <extracomment>Stands for %1 in the other texts when a file has no name.</extracomment>
        <translation>(Datei ohne Namen)</translation>
    </message>
    <message>
        <source>The name of %1 cannot be stored on that disk.</source>
        <translation>Der Name von %1 kann auf diesem Datenträger nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>input/output error</source>
        <extracomment>Why a disk or folder cannot be read.</extracomment>
        <translation>Ein-/Ausgabefehler</translation>
    </message>
    <message>
        <source>its disk no longer answers</source>
        <extracomment>Why a disk or folder cannot be read: the program that drives the disk has ended.</extracomment>
        <translation>sein Datenträger antwortet nicht mehr</translation>
    </message>
    <message>
        <source>access denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>no disk in the drive</source>
        <translation>kein Datenträger im Laufwerk</translation>
    </message>
    <message>
        <source>error %1</source>
        <extracomment>%1 is the system&apos;s number for an error.</extracomment>
        <translation>Fehler %1</translation>
    </message>
</context>
<context>
    <name>FileMgmt</name>
    <message>
        <source>New Folder</source>
        <extracomment>The name a new folder gets on disk, until the user types one.</extracomment>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>%1 is not empty: only empty folders can be deleted.</source>
        <extracomment>%1 is the path of the folder.</extracomment>
        <translation>%1 ist nicht leer: Nur leere Ordner können gelöscht werden.</translation>
    </message>
    <message>
        <source>The link %1 will be deleted; the folder it points to and its contents stay.</source>
        <extracomment>%1 is the name of a symbolic link to a folder.</extracomment>
        <translation>Die Verknüpfung %1 wird gelöscht; der Ordner, auf den sie zeigt, und sein Inhalt bleiben erhalten.</translation>
    </message>
    <message>
        <source>The link %1 will be deleted; the file it points to stays.</source>
        <extracomment>%1 is the name of a symbolic link to a file, or to nothing.</extracomment>
        <translation>Die Verknüpfung %1 wird gelöscht; die Datei, auf die sie zeigt, bleibt erhalten.</translation>
    </message>
    <message>
        <source>The empty folder %1 will be deleted.</source>
        <extracomment>%1 is the path of the folder.</extracomment>
        <translation>Der leere Ordner %1 wird gelöscht.</translation>
    </message>
    <message>
        <source>%1 will be deleted for good; it does not go to the trash.</source>
        <extracomment>%1 is the name of the file.</extracomment>
        <translation>%1 wird endgültig gelöscht und nicht in den Papierkorb verschoben.</translation>
    </message>
</context>
<context>
    <name>FilesOutside</name>
    <message numerus="yes">
        <source>Not copied: %Ln file (%1) in %2</source>
        <translation>
            <numerusform>Nicht kopiert: %Ln Datei (%1) in %2</numerusform>
            <numerusform>Nicht kopiert: %Ln Dateien (%1) in %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Not copied: %Ln files (%1) in %2</source>
        <translation>
            <numerusform>Nicht kopiert: %Ln Datei (%1) in %2</numerusform>
            <numerusform>Nicht kopiert: %Ln Dateien (%1) in %2</numerusform>
        </translation>
    </message>
    <message>
        <source>1 file (%1)</source>
        <translation>1 Datei (%1)</translation>
    </message>
    <message>
        <source>%L1 files (%2)</source>
        <translation>%L1 Dateien (%2)</translation>
    </message>
    <message>
        <source>%1 and %L2 more</source>
        <extracomment>%1 is a list of folders, %2 how many more there are.</extracomment>
        <translation>%1 und %L2 weitere</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>%1 is a list of folders, %2 the last folder.</extracomment>
        <translation>%1 und %2</translation>
    </message>
</context>
<context>
    <name>PathTree</name>
    <message>
        <source>%1 free</source>
        <extracomment>%1 is an amount of room on a disk, such as 12.1 GB.</extracomment>
        <translation>%1 frei</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 is a volume&apos;s label, %2 its size, file system, free room and mount point.</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <extracomment>Shown beside a folder or disk whose listing failed; %1 is why, such as &quot;input/output error&quot;.</extracomment>
        <translation>nicht lesbar: %1</translation>
    </message>
</context>
<context>
    <name>ProgressLine</name>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 is the name of the file being copied, %2 how far the copy has come.</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 of %2, stalled</source>
        <translation>%1 von %2, stockt</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1 of %2, %3</source>
        <translation>%1 von %2, %3</translation>
    </message>
    <message>
        <source>%1 of %2, %3, less than a minute left</source>
        <translation>%1 von %2, %3, noch weniger als eine Minute</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln minute left</source>
        <translation>
            <numerusform>%1 von %2, %3, noch etwa %Ln Minute</numerusform>
            <numerusform>%1 von %2, %3, noch etwa %Ln Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln minutes left</source>
        <translation>
            <numerusform>%1 von %2, %3, noch etwa %Ln Minute</numerusform>
            <numerusform>%1 von %2, %3, noch etwa %Ln Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln hours left</source>
        <translation>
            <numerusform>%1 von %2, %3, noch etwa %Ln Stunde</numerusform>
            <numerusform>%1 von %2, %3, noch etwa %Ln Stunden</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Error in copying file %1</source>
        <extracomment>%1 is the path of a file on the card.</extracomment>
        <translation>Fehler beim Kopieren der Datei %1</translation>
    </message>
    <message>
        <source>Error in copying the file to %1</source>
        <extracomment>%1 is the path the copy was to have in the destination folder.</extracomment>
        <translation>Fehler beim Kopieren der Datei nach %1</translation>
    </message>
    <message>
        <source>Writing to the disk ...</source>
        <translation>Daten werden auf den Datenträger geschrieben ...</translation>
    </message>
    <message>
        <source>Checking copy %L1 of %L2 ...</source>
        <translation>Kopie %L1 von %L2 wird geprüft ...</translation>
    </message>
    <message>
        <source>Progress of the copy</source>
        <translation>Fortschritt des Kopierens</translation>
    </message>
    <message>
        <source>Stopping the copy ...</source>
        <translation>Das Kopieren wird angehalten ...</translation>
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
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>About Tollivander</source>
        <translation>Über Tollivander</translation>
    </message>
    <message>
        <source>Tollivander Version %1</source>
        <extracomment>%1 is the version, such as 1.0.0.2.</extracomment>
        <translation>Tollivander Version %1</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 kestu</source>
        <translation>Copyright (C) 2026 kestu</translation>
    </message>
    <message>
        <source>License: GNU GPL version 3 or later</source>
        <translation>Lizenz: GNU GPL Version 3 oder neuer</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copying Files</source>
        <translation>Dateien werden kopiert</translation>
    </message>
    <message>
        <source>Copying files ...</source>
        <translation>Dateien werden kopiert ...</translation>
    </message>
    <message>
        <source>&amp;About Tollivander...</source>
        <translation>Ü&amp;ber Tollivander...</translation>
    </message>
    <message>
        <source>Popup Menu</source>
        <translation>Kontextmenü</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;New Folder</source>
        <extracomment>The menu entry that makes a folder.</extracomment>
        <translation>&amp;Neuer Ordner</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <extracomment>Stops the copy; the file being written is thrown away.</extracomment>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>Into a folder for each &amp;day</source>
        <extracomment>Under the destination folders: the copies go into a sub-folder named by the day each picture was taken.</extracomment>
        <translation>In einen Ordner für jeden &amp;Tag</translation>
    </message>
</context>
<context>
    <name>VerdictPanel</name>
    <message>
        <source>This answer is for the card %1.</source>
        <extracomment>%1 is the card&apos;s label and letter, &quot;EOS_DIGITAL (f:)&quot;.</extracomment>
        <translation>Diese Antwort gilt für die Speicherkarte %1.</translation>
    </message>
    <message>
        <source>%1 was removed; this answer was for that card</source>
        <extracomment>%1 is the card&apos;s label and letter, &quot;EOS_DIGITAL (f:)&quot;.</extracomment>
        <translation>%1 wurde entfernt; diese Antwort galt für diese Speicherkarte</translation>
    </message>
</context>
</TS>
