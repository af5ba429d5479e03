// How many straight segments, each tangent to a circle at its middle and ending at most d away
// from it, cover an arc or a whole circle.
#pragma once

// With c = R / (R + d) (limited to [-1, 1]) every segment spans 2 acos(c) of the circle.
// A distance d <= 0 (or one that is not a number) has no such segment: the answer is 0.
int ArcTangentSegmentCount(double radius, double sweep, double d);
int CircleTangentSegmentCount(double radius, double d);
