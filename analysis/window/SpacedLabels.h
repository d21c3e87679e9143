#pragma once
// An axis' custom labels drawn apart: each stands level with its value unless it would
// touch its neighbour, then it moves just clear of it ("3D", "2D" and "No fix" lie 0.8 apart
// on a 0 to 10 axis, less than a line's height in a short chart). The axis keeps its
// labels, their colour and their room; only the drawing changes.
class QCPAxis;

namespace Tessmoor::SpacedLabels {

void attach(QCPAxis *axis);

} // namespace Tessmoor::SpacedLabels
