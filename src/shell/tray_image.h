#pragma once

// The program's icon as drawn: a disc in a colour with a white "V" (the
// program's initial). The tray paints it at run time; the build writes the
// same drawing as the icon files a desktop menu shows.

#include <QColor>
#include <QImage>
#include <QString>

namespace vantuo {

// The disc of the normal tray image, and of the installed icon.
inline constexpr QColor kNormalDisc{0x1E, 0x6F, 0xD9};
// The disc of the alternate image shown every other second during a run.
inline constexpr QColor kAlternateDisc{0xF0, 0x8C, 0x00};

QImage DrawTrayImage(int size, const QColor& disc);

// The same drawing as an SVG document of the given size in pixels.
QString TrayImageSvg(int size, const QColor& disc);

}  // namespace vantuo
