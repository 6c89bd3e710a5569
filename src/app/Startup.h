#pragma once

#include <QString>

// The camera card: the DCIM entry at the root of the first drive from d: to
// z: that has one; empty when there is none.
QString FindCameraFolder();
// The root entry named DCIM of one drive; empty when it has none.
QString CameraFolderOn(char letter);
// The camera folder the source tree opens on instead of the first card found
// ("f:\DCIM", the card the command line named); empty for the first card.
void SetStartCameraFolder(const QString& camera);
