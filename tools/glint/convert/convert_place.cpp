/*
 * Takes one shift from the vertices of all objects together, so they keep their places relative to
 * each other.
 */
#include "tools/glint/convert/convert_place.h"

#include "tools/glint/objects/first_view.h"

int32_t place_for_first_view(std::vector<ConvertedObject>* objects) {
    std::vector<FilePoint> points;
    for (const ConvertedObject& object : *objects) {
        for (const ConvertedVertex& v : object.vertices) points.push_back({v.x, v.y, v.z});
    }
    const int32_t shift = first_view_shift(points);
    for (ConvertedObject& object : *objects) {
        for (ConvertedVertex& v : object.vertices) v.x += shift;
    }
    // The copies move too, since the distance is taken from them.
    for (FilePoint& p : points) p[0] += shift;
    return first_view_distance(points);
}
