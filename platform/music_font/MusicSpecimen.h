#pragma once
// A specimen sheet of the music font: every byte code in a grid, drawn through a device context on
// its baseline, with its code and glyph name, so that the code table can be checked by eye.

class QImage;

namespace vl {

QImage renderMusicSpecimen(int staffSpace);

} // namespace vl
