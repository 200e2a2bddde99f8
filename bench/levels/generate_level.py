#!/usr/bin/env python3
"""Writes a generated level of about N objects for the runner benchmarks.

    bench/levels/generate_level.py OBJECTS OUTPUT.json

The level is a straight track along +z made of sections of ten slots. Each 2-unit slot holds
a floor tile (box collider and mesh), a crystal (a trigger sphere tagged "Collectible" beside
the running line), a side block (box collider and mesh, alternating sides) and a decoration
without a collider. The finish and dance grounds close the track, and the root carries the
level description with its start and end markers, as a designed level does. The output
depends only on OBJECTS.
"""

import json
import sys

CENTRE_X = 10.55
SLOT_LENGTH = 2.0
SLOTS_PER_SECTION = 10
OBJECTS_PER_SLOT = 4


def box(size=None, trigger=False):
    fields = {}
    if size is not None:
        fields["size"] = size
    if trigger:
        fields["isTrigger"] = True
    component = {"type": "BoxCollider"}
    if fields:
        component["fields"] = fields
    return component


def mesh(colour):
    return {"type": "MeshRenderer", "fields": {"mesh": "cube", "color": colour}}


def slot_objects(slot):
    z = SLOT_LENGTH * (slot % SLOTS_PER_SECTION)
    side = 1 if slot % 2 == 0 else -1
    crystal_x = 1.6 if slot % 3 == 0 else -1.6
    return [
        {"name": f"Tile{slot}", "position": [0, -0.5, z], "scale": [5, 1, SLOT_LENGTH],
         "components": [box(), mesh("#9FC5E8")]},
        {"name": f"Crystal{slot}", "tag": "Collectible", "position": [crystal_x, 0.5, z],
         "components": [{"type": "SphereCollider",
                         "fields": {"radius": 0.3, "isTrigger": True}}]},
        {"name": f"Block{slot}", "position": [side * 3.0, 0.5, z], "scale": [1, 1, 1.5],
         "components": [box(), mesh("#B6D7A8")]},
        {"name": f"Decor{slot}", "position": [side * 4.5, 1.0, z],
         "components": [mesh("#D9D9D9")]},
    ]


def level(objects):
    slots = max(SLOTS_PER_SECTION, objects // OBJECTS_PER_SLOT)
    sections = []
    for first in range(0, slots, SLOTS_PER_SECTION):
        children = []
        for slot in range(first, min(first + SLOTS_PER_SECTION, slots)):
            children.extend(slot_objects(slot))
        sections.append({"name": f"Section{first // SLOTS_PER_SECTION}",
                         "position": [CENTRE_X, 0, SLOT_LENGTH * first],
                         "children": children})
    length = SLOT_LENGTH * slots
    return {
        "name": f"Generated{objects}",
        "components": [{"type": "LevelDescriptionControllerScript",
                        "fields": {"startLength": {"object": "Start"},
                                   "endLength": {"object": "End"}}}],
        "children": [
            {"name": "Start", "position": [CENTRE_X, 0, 0]},
            {"name": "End", "position": [CENTRE_X, 0, length]},
            {"name": "Track", "children": sections},
            {"name": "Finish", "tag": "Finish", "position": [CENTRE_X, -0.5, length + 5],
             "scale": [5, 1, 10], "components": [box(), mesh("#FFE599")]},
            {"name": "Dance", "tag": "Dance", "position": [CENTRE_X, -0.5, length + 13],
             "scale": [8, 1, 6], "components": [box(), mesh("#D5A6BD")]},
        ],
    }


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        sys.exit("usage: generate_level.py OBJECTS OUTPUT.json")
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        json.dump(level(int(sys.argv[1])), out, separators=(",", ":"))
        out.write("\n")


if __name__ == "__main__":
    main()
