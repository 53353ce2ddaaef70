#pragma once
// The window's picture pane, in logical pixels: the frame the viewer decodes
// its pictures for. The picture layer takes its frame from its callers and
// knows nothing of this one.

constexpr int LargeurImage = 640;
constexpr int HauteurImage = 772;
