<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>CMainApp</name>
    <message>
        <source>Tollivander needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty).</source>
        <translation>Tollivander necesita una pantalla gráfica y no hay ninguna definida (DISPLAY y WAYLAND_DISPLAY están vacías).</translation>
    </message>
    <message>
        <source>Start it from a desktop session.</source>
        <translation>Inícielo desde una sesión de escritorio.</translation>
    </message>
</context>
<context>
    <name>CMainDialog</name>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Source folders</source>
        <translation>Carpetas de origen</translation>
    </message>
    <message>
        <source>Destination folders</source>
        <translation>Carpetas de destino</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Cerrar</translation>
    </message>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Se ha producido un error desconocido.</translation>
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
        <translation>&amp;Expulsar la tarjeta</translation>
    </message>
    <message>
        <source>Eject the card</source>
        <translation>Expulsar la tarjeta</translation>
    </message>
    <message>
        <source>Ejecting the card…</source>
        <translation>Expulsando la tarjeta…</translation>
    </message>
    <message>
        <source>Card ejected</source>
        <translation>Tarjeta expulsada</translation>
    </message>
    <message>
        <source>Card not ejected</source>
        <translation>Tarjeta no expulsada</translation>
    </message>
    <message>
        <source>You can remove the card now.</source>
        <translation>Ya puede retirar la tarjeta.</translation>
    </message>
    <message>
        <source>The card is unmounted, but another volume on it is still mounted. Eject that one too before you remove the card.</source>
        <translation>La tarjeta está desmontada, pero otro volumen suyo sigue montado. Expúlselo también antes de retirar la tarjeta.</translation>
    </message>
    <message>
        <source>Card unmounted</source>
        <translation>Tarjeta desmontada</translation>
    </message>
    <message>
        <source>The card&apos;s file system is unmounted, but the reader did not eject it: you can still remove the card safely.</source>
        <translation>El sistema de archivos de la tarjeta está desmontado, pero el lector no la ha expulsado: aun así puede retirar la tarjeta con seguridad.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it; it was mounted by the system (fstab).</source>
        <translation>No se puede expulsar la tarjeta: no tiene permiso para expulsarla; la montó el sistema (fstab).</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it; it was mounted by another user.</source>
        <translation>No se puede expulsar la tarjeta: no tiene permiso para expulsarla; la montó otro usuario.</translation>
    </message>
    <message>
        <source>The card is still mounted at %1: do not remove it yet. Unmount it there, then eject the card again.</source>
        <extracomment>%1 is the list of places where the card is mounted: drives (e:) or folders.</extracomment>
        <translation>La tarjeta sigue montada en %1: no la retire todavía. Desmóntela allí y vuelva a expulsar la tarjeta.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: a program is still using it. Close that program, then eject the card again.</source>
        <translation>No se puede expulsar la tarjeta: un programa todavía la está usando. Cierre ese programa y vuelva a expulsar la tarjeta.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: you are not allowed to eject it.</source>
        <translation>No se puede expulsar la tarjeta: no tiene permiso para expulsarla.</translation>
    </message>
    <message>
        <source>The card is no longer mounted: it was already ejected or removed.</source>
        <translation>La tarjeta ya no está montada: ya se expulsó o se retiró.</translation>
    </message>
    <message>
        <source>The card cannot be ejected: %1</source>
        <translation>No se puede expulsar la tarjeta: %1</translation>
    </message>
</context>
<context>
    <name>CardItself</name>
    <message>
        <source>%1 is on the card itself: copies there are lost when the card is erased. Copy there anyway?</source>
        <translation>%1 está en la propia tarjeta: las copias que haya allí se perderán al borrar la tarjeta. ¿Copiar allí de todos modos?</translation>
    </message>
    <message>
        <source>Not copied: %1 is on the card itself.</source>
        <translation>No copiado: %1 está en la propia tarjeta.</translation>
    </message>
    <message>
        <source>%1 is on the card itself: its copies are lost when the card is erased.</source>
        <translation>%1 está en la propia tarjeta: sus copias se perderán al borrar la tarjeta.</translation>
    </message>
    <message>
        <source>%1 are on the card itself: their copies are lost when the card is erased.</source>
        <translation>%1 están en la propia tarjeta: sus copias se perderán al borrar la tarjeta.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options] [card...]</source>
        <extracomment>%1 is the command that started the program. [card...] is written as in the list of arguments.</extracomment>
        <translation>Uso: %1 [opciones] [tarjeta...]</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 kestu</source>
        <translation>Copyright (C) 2026 kestu</translation>
    </message>
    <message>
        <source>License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.</source>
        <translation>Licencia GPLv3+: GNU GPL versión 3 o posterior &lt;https://gnu.org/licenses/gpl.html&gt;.</translation>
    </message>
    <message>
        <source>This is free software: you are free to change and redistribute it.</source>
        <translation>Esto es software libre: puede modificarlo y redistribuirlo libremente.</translation>
    </message>
    <message>
        <source>There is NO WARRANTY, to the extent permitted by law.</source>
        <translation>NO hay NINGUNA GARANTÍA, en la medida en que lo permita la ley.</translation>
    </message>
    <message>
        <source>Copies the pictures of a camera&apos;s memory card into folders.</source>
        <translation>Copia las fotos de la tarjeta de memoria de una cámara en carpetas.</translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation>Muestra esta ayuda y sale.</translation>
    </message>
    <message>
        <source>Shows the version and licence and exits.</source>
        <translation>Muestra la versión y la licencia y sale.</translation>
    </message>
    <message>
        <source>card</source>
        <extracomment>The arguments&apos; name in the list of arguments, as in [card...].</extracomment>
        <translation>tarjeta</translation>
    </message>
    <message>
        <source>A camera card to open on instead of the first one found: its mount point, a folder on it, or a file:// URI of either.</source>
        <translation>Una tarjeta de cámara que abrir en lugar de la primera encontrada: su punto de montaje, una carpeta suya o un URI file:// de cualquiera de ellos.</translation>
    </message>
    <message>
        <source>[card...]</source>
        <extracomment>The arguments&apos; place in the usage line, written as there.</extracomment>
        <translation>[tarjeta...]</translation>
    </message>
    <message>
        <source>%1: %2 is on no camera card, so the window opens as without it</source>
        <extracomment>%1 is the command that started the program, %2 the folder or URI given to it.</extracomment>
        <translation>%1: %2 no está en ninguna tarjeta de cámara, así que la ventana se abre como si no se hubiera indicado</translation>
    </message>
</context>
<context>
    <name>CommandReport</name>
    <message>
        <source>1 second</source>
        <translation>1 segundo</translation>
    </message>
    <message>
        <source>%L1 seconds</source>
        <translation>%L1 segundos</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minuto</translation>
    </message>
    <message>
        <source>%L1 minutes</source>
        <translation>%L1 minutos</translation>
    </message>
    <message>
        <source>%L1 h %L2 min</source>
        <translation>%L1 h %L2 min</translation>
    </message>
    <message>
        <source>%1 and %L2 more</source>
        <translation>%1 y %L2 más</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 y %2</translation>
    </message>
    <message>
        <source>%1 had been left incomplete by a copy that was cut off; it was copied again</source>
        <extracomment>A file of the program's own, named but never checked by a copy that a power cut or a crash ended.</extracomment>
        <translation>%1 había quedado incompleto por una copia interrumpida; se ha copiado de nuevo</translation>
    </message>
    <message>
        <source>1 link on the card was not copied: %1</source>
        <extracomment>A link on the card points elsewhere (a file or a folder); it is never followed.</extracomment>
        <translation>1 enlace de la tarjeta no se ha copiado: %1</translation>
    </message>
    <message>
        <source>%L1 links on the card were not copied: %2</source>
        <translation>%L1 enlaces de la tarjeta no se han copiado: %2</translation>
    </message>
    <message>
        <source>Record of the checked copies: %1</source>
        <translation>Registro de las copias comprobadas: %1</translation>
    </message>
    <message>
        <source>No record of the checked copies could be kept: %1</source>
        <extracomment>%1 says why, as a whole sentence.</extracomment>
        <translation>No se ha podido guardar un registro de las copias comprobadas: %1</translation>
    </message>
    <message>
        <source>Not in the record, as xxhsum cannot check a name with a line break: %1</source>
        <extracomment>%1 is a list of copies whose names hold a line break.</extracomment>
        <translation>No figura en el registro, porque xxhsum no puede comprobar un nombre con un salto de línea: %1</translation>
    </message>
    <message>
        <source>Copy complete</source>
        <translation>Copia completa</translation>
    </message>
    <message>
        <source>Copy not complete</source>
        <translation>Copia incompleta</translation>
    </message>
    <message>
        <source>The card can be erased.</source>
        <translation>Ya puede borrar la tarjeta.</translation>
    </message>
    <message>
        <source>Do not erase the card.</source>
        <translation>No borre la tarjeta.</translation>
    </message>
    <message>
        <source>Do not erase the card: %1 was not copied.</source>
        <extracomment>%1 is the files and their size, &quot;2 files (419.4 MB) in e:PRIVATEM4ROOTCLIP&quot;.</extracomment>
        <translation>No borre la tarjeta: %1 no se ha copiado.</translation>
    </message>
    <message>
        <source>Do not erase the card: %1 were not copied.</source>
        <translation>No borre la tarjeta: %1 no se han copiado.</translation>
    </message>
    <message>
        <source>The file (%1) was already in %2 and matches the card.</source>
        <translation>El archivo (%1) ya estaba en %2 y coincide con la tarjeta.</translation>
    </message>
    <message>
        <source>All %L1 files (%2) were already in %3 and match the card.</source>
        <translation>Los %L1 archivos (%2) ya estaban en %3 y coinciden con la tarjeta.</translation>
    </message>
    <message numerus="yes">
        <source>1 file (%1) copied to %2 and checked: it is on %n disk.</source>
        <translation>
            <numerusform>1 archivo (%1) copiado en %2 y comprobado: está en %n disco.</numerusform>
            <numerusform>1 archivo (%1) copiado en %2 y comprobado: está en %n discos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>1 file (%1) copied to %2 and checked: it is on %n disks.</source>
        <translation>
            <numerusform>1 archivo (%1) copiado en %2 y comprobado: está en %n disco.</numerusform>
            <numerusform>1 archivo (%1) copiado en %2 y comprobado: está en %n discos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%L1 files (%2) copied to %3 and checked: every file is on %n disk.</source>
        <translation>
            <numerusform>%L1 archivos (%2) copiados en %3 y comprobados: cada archivo está en %n disco.</numerusform>
            <numerusform>%L1 archivos (%2) copiados en %3 y comprobados: cada archivo está en %n discos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%L1 files (%2) copied to %3 and checked: every file is on %n disks.</source>
        <translation>
            <numerusform>%L1 archivos (%2) copiados en %3 y comprobados: cada archivo está en %n disco.</numerusform>
            <numerusform>%L1 archivos (%2) copiados en %3 y comprobados: cada archivo está en %n discos.</numerusform>
        </translation>
    </message>
    <message>
        <source>Not copied to %1: %2</source>
        <translation>No copiado en %1: %2</translation>
    </message>
    <message>
        <source>1 file (%1) copied to %2 and checked in %3.</source>
        <translation>1 archivo (%1) copiado en %2 y comprobado en %3.</translation>
    </message>
    <message>
        <source>%L1 files (%2) copied to %3 and checked in %4.</source>
        <translation>%L1 archivos (%2) copiados en %3 y comprobados en %4.</translation>
    </message>
    <message>
        <source>%L1 of %L2 files copied and checked.</source>
        <translation>%L1 de %L2 archivos copiados y comprobados.</translation>
    </message>
    <message>
        <source>Nothing new to copy to %1: all %L2 files are in %3 (checked again now).</source>
        <extracomment>%1 is the destination, %3 the folders that hold the copies of earlier commands.</extracomment>
        <translation>Nada nuevo que copiar a %1: los %L2 archivos están en %3 (comprobados de nuevo ahora).</translation>
    </message>
    <message>
        <source>1 new file copied to %1 and checked</source>
        <translation>1 archivo nuevo copiado a %1 y comprobado</translation>
    </message>
    <message>
        <source>%L1 new files copied to %2 and checked</source>
        <translation>%L1 archivos nuevos copiados a %2 y comprobados</translation>
    </message>
    <message>
        <source>%1, 1 more was there already</source>
        <translation>%1, 1 más ya estaba allí</translation>
    </message>
    <message>
        <source>%1, %L2 more were there already</source>
        <translation>%1, %L2 más ya estaban allí</translation>
    </message>
    <message>
        <source>the other one is in %1 (checked again now)</source>
        <translation>el otro está en %1 (comprobado de nuevo ahora)</translation>
    </message>
    <message>
        <source>the other %L1 are in %2 (checked again now)</source>
        <translation>los otros %L1 están en %2 (comprobados de nuevo ahora)</translation>
    </message>
    <message>
        <source>%1; %2.</source>
        <extracomment>Two halves of one sentence: what was copied now, and where the others are.</extracomment>
        <translation>%1; %2.</translation>
    </message>
    <message>
        <source>%L1 more files copied again, as their earlier copies no longer count.</source>
        <translation>%L1 archivos más copiados de nuevo, pues sus copias anteriores ya no cuentan.</translation>
    </message>
    <message>
        <source>1 more file of the card is in %1 (checked again now).</source>
        <translation>1 archivo más de la tarjeta está en %1 (comprobado de nuevo ahora).</translation>
    </message>
    <message>
        <source>%L1 more files of the card are in %2 (checked again now).</source>
        <translation>%L1 archivos más de la tarjeta están en %2 (comprobados de nuevo ahora).</translation>
    </message>
    <message>
        <source>The card can be erased</source>
        <translation>Ya puede borrar la tarjeta</translation>
    </message>
    <message>
        <source>Do not erase the card</source>
        <translation>No borre la tarjeta</translation>
    </message>
    <message>
        <source>%1 is a desktop share: its copies were read back, but the share cannot confirm they are stored.</source>
        <translation>%1 es un recurso compartido del escritorio: sus copias se volvieron a leer, pero el recurso no puede confirmar que estén guardadas.</translation>
    </message>
    <message>
        <source>%1: the file, checked.</source>
        <translation>%1: el archivo, comprobado.</translation>
    </message>
    <message>
        <source>%1: all %L2 files, checked.</source>
        <translation>%1: los %L2 archivos, comprobados.</translation>
    </message>
    <message>
        <source>%1: %L2 of %L3, %4.</source>
        <extracomment>%1 is a destination, %2 of %3 its checked copies of the card&apos;s files, %4 what stopped it.</extracomment>
        <translation>%1: %L2 de %L3, %4.</translation>
    </message>
    <message>
        <source>checked</source>
        <translation>comprobados</translation>
    </message>
    <message>
        <source>1 file (%1) copied to %2 and checked in %3: it is on 1 disk.</source>
        <translation>1 archivo (%1) copiado en %2 y comprobado en %3: está en 1 disco.</translation>
    </message>
    <message>
        <source>%L1 files (%2) copied to %3 and checked in %4: every file is on 1 disk.</source>
        <translation>%L1 archivos (%2) copiados en %3 y comprobados en %4: cada archivo está en 1 disco.</translation>
    </message>
</context>
<context>
    <name>CopiedMarks</name>
    <message>
        <source>copied on %1 to %2</source>
        <extracomment>%1 is a date, 2027-01-04; %2 the folder of the copy.</extracomment>
        <translation>copiado el %1 a %2</translation>
    </message>
    <message>
        <source>all %L1 files %2</source>
        <translation>los %L1 archivos %2</translation>
    </message>
    <message>
        <source>%L1 of %L2 files %3</source>
        <translation>%L1 de %L2 archivos %3</translation>
    </message>
</context>
<context>
    <name>CopyCommand</name>
    <message>
        <source>The card changed during the copy: %1 is new or was changed after it was copied. Copy again before you erase the card.</source>
        <translation>La tarjeta ha cambiado durante la copia: %1 es nuevo o se modificó después de copiarse. Vuelva a copiar antes de borrar la tarjeta.</translation>
    </message>
    <message>
        <source>The card changed during the copy: %1 and 1 more file are new or were changed after they were copied. Copy again before you erase the card.</source>
        <translation>La tarjeta ha cambiado durante la copia: %1 y 1 archivo más son nuevos o se modificaron después de copiarse. Vuelva a copiar antes de borrar la tarjeta.</translation>
    </message>
    <message>
        <source>The card changed during the copy: %1 and %L2 more files are new or were changed after they were copied. Copy again before you erase the card.</source>
        <translation>La tarjeta ha cambiado durante la copia: %1 y %L2 archivos más son nuevos o se modificaron después de copiarse. Vuelva a copiar antes de borrar la tarjeta.</translation>
    </message>
    <message>
        <source>You stopped the copy.</source>
        <translation>Ha detenido la copia.</translation>
    </message>
    <message>
        <source>The card also holds %1 outside the checked folders, in %2. Copy it as well?</source>
        <extracomment>%1 is the files and their size, &quot;2 files (419.4 MB)&quot;; %2 the folders that hold them.</extracomment>
        <translation>La tarjeta también contiene %1 fuera de las carpetas marcadas, en %2. ¿Copiarlo también?</translation>
    </message>
    <message>
        <source>The card also holds %1 outside the checked folders, in %2. Copy them as well?</source>
        <translation>La tarjeta también contiene %1 fuera de las carpetas marcadas, en %2. ¿Copiarlos también?</translation>
    </message>
    <message>
        <source>Select the destination directory where the image files will be stored</source>
        <translation>Seleccione la carpeta de destino donde se guardarán los archivos de imagen</translation>
    </message>
    <message>
        <source>Select the source directory that contains the image files</source>
        <translation>Seleccione la carpeta de origen que contiene los archivos de imagen</translation>
    </message>
    <message>
        <source>%1 in %2</source>
        <translation>%1 en %2</translation>
    </message>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Se ha producido un error desconocido.</translation>
    </message>
    <message>
        <source>Ctrl+click another folder to add a backup disk</source>
        <extracomment>Under the destination folders: how a second disk gets the same copies.</extracomment>
        <translation>Ctrl+clic en otra carpeta para añadir un disco de copia de seguridad</translation>
    </message>
    <message>
        <source>Check the folder to copy into — %1</source>
        <extracomment>%1 says how to add a backup disk.</extracomment>
        <translation>Marque la carpeta en la que copiar — %1</translation>
    </message>
    <message>
        <source>Copy into %1 — %2</source>
        <extracomment>%1 names the checked destination folders, %2 says how to add a backup disk.</extracomment>
        <translation>Copiar en %1 — %2</translation>
    </message>
    <message>
        <source>The card was removed while %1 was being copied.</source>
        <extracomment>%1 is the file of the card that was being read.</extracomment>
        <translation>Se retiró la tarjeta mientras se copiaba %1.</translation>
    </message>
    <message>
        <source>The card could not be read at %1: it may be damaged, or not firmly in its reader.</source>
        <extracomment>%1 is the file of the card that could not be read.</extracomment>
        <translation>No se pudo leer la tarjeta en %1: puede estar dañada o mal insertada en el lector.</translation>
    </message>
    <message>
        <source>The disk of %1 was removed during the copy.</source>
        <extracomment>%1 is the folder the copies were going to.</extracomment>
        <translation>Se retiró el disco de %1 durante la copia.</translation>
    </message>
    <message>
        <source>The disk is full: there was no room left for %1.</source>
        <extracomment>%1 is the copy that did not fit.</extracomment>
        <translation>El disco está lleno: no quedaba espacio para %1.</translation>
    </message>
    <message>
        <source>%1 is too large for the file system of that disk.</source>
        <translation>%1 es demasiado grande para el sistema de archivos de ese disco.</translation>
    </message>
    <message>
        <source>The name of %1 cannot be stored on that disk.</source>
        <translation>El nombre de %1 no se puede guardar en ese disco.</translation>
    </message>
    <message>
        <source>That disk can only be read: %1 could not be written.</source>
        <translation>Ese disco es de solo lectura: no se pudo escribir %1.</translation>
    </message>
    <message>
        <source>The disk could not be written at %1: it may be failing.</source>
        <translation>No se pudo escribir en el disco en %1: puede estar fallando.</translation>
    </message>
    <message>
        <source>The list of unfinished copies cannot be kept: %1 A copy cut off may leave hidden files in %2.</source>
        <extracomment>%1 says why, as a whole sentence; %2 is the destination folder.</extracomment>
        <translation>No se puede llevar la lista de copias sin terminar: %1 Una copia interrumpida puede dejar archivos ocultos en %2.</translation>
    </message>
    <message>
        <source>Copy anyway?</source>
        <translation>¿Copiar de todos modos?</translation>
    </message>
    <message>
        <source>%1 needs %2, but only %3 is free there.</source>
        <translation>%1 necesita %2, pero allí solo quedan %3 libres.</translation>
    </message>
    <message>
        <source>%1 needs %2, but only %3 is free there. Copy anyway?</source>
        <translation>%1 necesita %2, pero allí solo quedan %3 libres. ¿Copiar de todos modos?</translation>
    </message>
    <message>
        <source>a copy did not come back from the disk as it was written</source>
        <translation>una copia no volvió del disco tal como se escribió</translation>
    </message>
    <message>
        <source>the disk was removed</source>
        <translation>se retiró el disco</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>el disco está lleno</translation>
    </message>
    <message>
        <source>the disk does not answer</source>
        <translation>el disco no responde</translation>
    </message>
    <message>
        <source>the disk can only be read</source>
        <translation>el disco solo se puede leer</translation>
    </message>
    <message>
        <source>the disk could not be written</source>
        <translation>no se pudo escribir en el disco</translation>
    </message>
    <message>
        <source>it could not be written: %1</source>
        <extracomment>%1 is the file layer&apos;s message, a whole sentence.</extracomment>
        <translation>no se pudo escribir: %1</translation>
    </message>
    <message>
        <source>%1: %2; the copy goes on to %3</source>
        <extracomment>%1 is the destination that stopped, %2 why (&quot;the disk was removed&quot;), %3 those that go on.</extracomment>
        <translation>%1: %2; la copia continúa en %3</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 is not plugged in.</source>
        <translation>%1 no está conectado.</translation>
    </message>
    <message>
        <source>%1 are not plugged in.</source>
        <translation>%1 no están conectados.</translation>
    </message>
    <message>
        <source>%1 is not plugged in: Copy will write to %2 only</source>
        <translation>%1 no está conectado: Copiar solo escribirá en %2</translation>
    </message>
    <message>
        <source>%1 are not plugged in: Copy will write to %2 only</source>
        <translation>%1 no están conectados: Copiar solo escribirá en %2</translation>
    </message>
</context>
<context>
    <name>EarlierCopies</name>
    <message>
        <source>on %1</source>
        <extracomment>%1 is a date, 2027-01-04.</extracomment>
        <translation>el %1</translation>
    </message>
    <message>
        <source>between %1 and %2</source>
        <extracomment>%1 and %2 are dates, 2027-01-02 and 2027-01-04.</extracomment>
        <translation>entre el %1 y el %2</translation>
    </message>
    <message>
        <source>All %L1 files on the card were copied and checked %2 into %3 and are still there.</source>
        <extracomment>%1 of the %2 files; %3 is &quot;on 2027-01-04&quot;; %4 the folders of the copies; %5 those of this copy.</extracomment>
        <translation>Los %L1 archivos de la tarjeta se copiaron y comprobaron %2 en %3 y siguen allí.</translation>
    </message>
    <message>
        <source>%L1 of the %L2 files on the card were copied and checked %3 into %4 and are still there.</source>
        <translation>%L1 de los %L2 archivos de la tarjeta se copiaron y comprobaron %3 en %4 y siguen allí.</translation>
    </message>
    <message>
        <source>Copy none of them into %1?</source>
        <translation>¿No copiar ninguno de ellos a %1?</translation>
    </message>
    <message>
        <source>Copy only the new file into %1?</source>
        <translation>¿Copiar solo el archivo nuevo a %1?</translation>
    </message>
    <message>
        <source>Copy only the %L1 new files into %2?</source>
        <translation>¿Copiar solo los %L1 archivos nuevos a %2?</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 is gone.</source>
        <translation>%1 copiado de nuevo: su copia en %2 ya no está.</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 was changed.</source>
        <translation>%1 copiado de nuevo: su copia en %2 fue modificada.</translation>
    </message>
    <message>
        <source>%1 copied again: its copy in %2 is on a disk that is not plugged in.</source>
        <translation>%1 copiado de nuevo: su copia en %2 está en un disco que no está conectado.</translation>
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
        <translation>Se ha producido un error desconocido al acceder a %1.</translation>
    </message>
    <message>
        <source>%1 was not found.</source>
        <translation>No se encontró %1.</translation>
    </message>
    <message>
        <source>%1 contains an invalid path.</source>
        <translation>%1 contiene una ruta no válida.</translation>
    </message>
    <message>
        <source>%1 could not be opened because there are too many open files.</source>
        <translation>No se pudo abrir %1 porque hay demasiados archivos abiertos.</translation>
    </message>
    <message>
        <source>Access to %1 was denied.</source>
        <translation>Se denegó el acceso a %1.</translation>
    </message>
    <message>
        <source>An invalid file handle was associated with %1.</source>
        <translation>Había un descriptor de archivo no válido asociado a %1.</translation>
    </message>
    <message>
        <source>%1 could not be removed because it is the current directory.</source>
        <translation>No se pudo eliminar %1 porque es la carpeta actual.</translation>
    </message>
    <message>
        <source>%1 could not be created because the directory is full.</source>
        <translation>No se pudo crear %1 porque la carpeta está llena.</translation>
    </message>
    <message>
        <source>Seek failed on %1</source>
        <translation>Falló el posicionamiento en %1</translation>
    </message>
    <message>
        <source>A hardware I/O error was reported while accessing %1.</source>
        <translation>Se notificó un error de entrada/salida del hardware al acceder a %1.</translation>
    </message>
    <message>
        <source>A sharing violation occurred while accessing %1.</source>
        <translation>Se produjo una infracción de uso compartido al acceder a %1.</translation>
    </message>
    <message>
        <source>A locking violation occurred while accessing %1.</source>
        <translation>Se produjo una infracción de bloqueo al acceder a %1.</translation>
    </message>
    <message>
        <source>Disk full while accessing %1.</source>
        <translation>Disco lleno al acceder a %1.</translation>
    </message>
    <message>
        <source>An attempt was made to access %1 past its end.</source>
        <translation>Se intentó acceder a %1 más allá de su final.</translation>
    </message>
    <message>
        <source>The name of %1 cannot be stored on that disk.</source>
        <translation>El nombre de %1 no se puede guardar en ese disco.</translation>
    </message>
    <message>
        <source>an unnamed file</source>
        <extracomment>Stands for %1 in the other texts when a file has no name.</extracomment>
        <translation>(archivo sin nombre)</translation>
    </message>
    <message>
        <source>input/output error</source>
        <extracomment>Why a disk or folder cannot be read.</extracomment>
        <translation>error de entrada/salida</translation>
    </message>
    <message>
        <source>its disk no longer answers</source>
        <extracomment>Why a disk or folder cannot be read: the program that drives the disk has ended.</extracomment>
        <translation>su disco ya no responde</translation>
    </message>
    <message>
        <source>access denied</source>
        <translation>acceso denegado</translation>
    </message>
    <message>
        <source>no disk in the drive</source>
        <translation>no hay ningún disco en la unidad</translation>
    </message>
    <message>
        <source>error %1</source>
        <extracomment>%1 is the system&apos;s number for an error.</extracomment>
        <translation>error %1</translation>
    </message>
</context>
<context>
    <name>FileMgmt</name>
    <message>
        <source>%1 is not empty: only empty folders can be deleted.</source>
        <extracomment>%1 is the path of the folder.</extracomment>
        <translation>%1 no está vacía: solo se pueden eliminar carpetas vacías.</translation>
    </message>
    <message>
        <source>The link %1 will be deleted; the folder it points to and its contents stay.</source>
        <extracomment>%1 is the name of a symbolic link to a folder.</extracomment>
        <translation>Se eliminará el enlace %1; la carpeta a la que apunta y su contenido se conservan.</translation>
    </message>
    <message>
        <source>The link %1 will be deleted; the file it points to stays.</source>
        <extracomment>%1 is the name of a symbolic link to a file, or to nothing.</extracomment>
        <translation>Se eliminará el enlace %1; el archivo al que apunta se conserva.</translation>
    </message>
    <message>
        <source>The empty folder %1 will be deleted.</source>
        <extracomment>%1 is the path of the folder.</extracomment>
        <translation>Se eliminará la carpeta vacía %1.</translation>
    </message>
    <message>
        <source>%1 will be deleted for good; it does not go to the trash.</source>
        <extracomment>%1 is the name of the file.</extracomment>
        <translation>%1 se eliminará definitivamente; no irá a la papelera.</translation>
    </message>
    <message>
        <source>New Folder</source>
        <extracomment>The name a new folder gets on disk, until the user types one.</extracomment>
        <translation>Nueva carpeta</translation>
    </message>
</context>
<context>
    <name>FilesOutside</name>
    <message numerus="yes">
        <source>Not copied: %Ln file (%1) in %2</source>
        <translation>
            <numerusform>No copiado: %Ln archivo (%1) en %2</numerusform>
            <numerusform>No copiados: %Ln archivos (%1) en %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Not copied: %Ln files (%1) in %2</source>
        <translation>
            <numerusform>No copiado: %Ln archivo (%1) en %2</numerusform>
            <numerusform>No copiados: %Ln archivos (%1) en %2</numerusform>
        </translation>
    </message>
    <message>
        <source>1 file (%1)</source>
        <translation>1 archivo (%1)</translation>
    </message>
    <message>
        <source>%L1 files (%2)</source>
        <translation>%L1 archivos (%2)</translation>
    </message>
    <message>
        <source>%1 and %L2 more</source>
        <extracomment>%1 is a list of folders, %2 how many more there are.</extracomment>
        <translation>%1 y %L2 más</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>%1 is a list of folders, %2 the last folder.</extracomment>
        <translation>%1 y %2</translation>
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
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <extracomment>Shown beside a folder or disk whose listing failed; %1 is why, such as &quot;input/output error&quot;.</extracomment>
        <translation>no se puede leer: %1</translation>
    </message>
</context>
<context>
    <name>ProgressLine</name>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 is the name of the file being copied, %2 how far the copy has come.</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>%1 of %2, stalled</source>
        <translation>%1 de %2, detenido</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>%1 of %2, %3</source>
        <translation>%1 de %2, %3</translation>
    </message>
    <message>
        <source>%1 of %2, %3, less than a minute left</source>
        <translation>%1 de %2, %3, queda menos de un minuto</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln minute left</source>
        <translation>
            <numerusform>%1 de %2, %3, queda %Ln minuto aproximadamente</numerusform>
            <numerusform>%1 de %2, %3, quedan %Ln minutos aproximadamente</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln minutes left</source>
        <translation>
            <numerusform>%1 de %2, %3, queda %Ln minuto aproximadamente</numerusform>
            <numerusform>%1 de %2, %3, quedan %Ln minutos aproximadamente</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2, %3, about %Ln hours left</source>
        <translation>
            <numerusform>%1 de %2, %3, queda %Ln hora aproximadamente</numerusform>
            <numerusform>%1 de %2, %3, quedan %Ln horas aproximadamente</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Error in copying file %1</source>
        <extracomment>%1 is the path of a file on the card.</extracomment>
        <translation>Error al copiar el archivo %1</translation>
    </message>
    <message>
        <source>Error in copying the file to %1</source>
        <extracomment>%1 is the path the copy was to have in the destination folder.</extracomment>
        <translation>Error al copiar el archivo en %1</translation>
    </message>
    <message>
        <source>Progress of the copy</source>
        <translation>Progreso de la copia</translation>
    </message>
    <message>
        <source>Stopping the copy ...</source>
        <translation>Deteniendo la copia ...</translation>
    </message>
    <message>
        <source>Writing to the disk ...</source>
        <translation>Escribiendo en el disco ...</translation>
    </message>
    <message>
        <source>Checking copy %L1 of %L2 ...</source>
        <translation>Comprobando la copia %L1 de %L2 ...</translation>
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
        <translation>&amp;Restablecer</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Acerca de</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>About Tollivander</source>
        <translation>Acerca de Tollivander</translation>
    </message>
    <message>
        <source>Tollivander Version %1</source>
        <extracomment>%1 is the version, such as 1.0.0.2.</extracomment>
        <translation>Tollivander versión %1</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 kestu</source>
        <translation>Copyright (C) 2026 kestu</translation>
    </message>
    <message>
        <source>License: GNU GPL version 3 or later</source>
        <translation>Licencia: GNU GPL versión 3 o posterior</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Copying Files</source>
        <translation>Copiando archivos</translation>
    </message>
    <message>
        <source>Copying files ...</source>
        <translation>Copiando archivos ...</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <extracomment>Stops the copy; the file being written is thrown away.</extracomment>
        <translation>&amp;Detener</translation>
    </message>
    <message>
        <source>&amp;About Tollivander...</source>
        <translation>&amp;Acerca de Tollivander...</translation>
    </message>
    <message>
        <source>Popup Menu</source>
        <translation>Menú contextual</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Eliminar</translation>
    </message>
    <message>
        <source>&amp;New Folder</source>
        <extracomment>The menu entry that makes a folder.</extracomment>
        <translation>&amp;Nueva carpeta</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Cambiar nombre</translation>
    </message>
    <message>
        <source>Into a folder for each &amp;day</source>
        <extracomment>Under the destination folders: the copies go into a sub-folder named by the day each picture was taken.</extracomment>
        <translation>En una carpeta para cada &amp;día</translation>
    </message>
</context>
<context>
    <name>VerdictPanel</name>
    <message>
        <source>This answer is for the card %1.</source>
        <extracomment>%1 is the card&apos;s label and letter, &quot;EOS_DIGITAL (f:)&quot;.</extracomment>
        <translation>Esta respuesta es para la tarjeta %1.</translation>
    </message>
    <message>
        <source>%1 was removed; this answer was for that card</source>
        <extracomment>%1 is the card&apos;s label and letter, &quot;EOS_DIGITAL (f:)&quot;.</extracomment>
        <translation>Se retiró %1; esta respuesta era para esa tarjeta</translation>
    </message>
</context>
</TS>
