#pragma once

// A point of the host's 2D geometry library.
struct ZrGePoint2d
{
    double x = 0.0;
    double y = 0.0;
};
