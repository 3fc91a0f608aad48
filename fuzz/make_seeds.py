#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/seeds/<name>/.

Each seed is a small input that reaches one kind of behaviour: valid files,
one file per reader fault, the worked examples of the drawing routines.
The byte layouts follow the InputReader of fuzz/harness.h. Run it again
after changing a layout; the seeds are committed.
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds")


def write(name, seeds):
    folder = os.path.join(SEEDS, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for label, data in seeds.items():
        if isinstance(data, str):
            data = data.encode("latin-1")
        with open(os.path.join(folder, label), "wb") as out:
            out.write(data)


# --- PLG files -------------------------------------------------------------

CUBE = """cube 8 6
-50 -50 -50
50 -50 -50
50 50 -50
-50 50 -50
-50 -50 50
50 -50 50
50 50 50
-50 50 50
1 4 0 3 2 1
1 4 4 5 6 7
1 4 0 1 5 4
1 4 1 2 6 5
1 4 2 3 7 6
1 4 3 0 4 7
"""

plg = {
    "cube": CUBE,
    "cube_crlf": CUBE.replace("\n", "\r\n"),
    "cube_no_last_newline": CUBE.rstrip("\n"),
    "cube_ctrl_z": CUBE + "\x1a" + "garbage after the end\n",
    "two_objects": "a 3 1\n0 0 0\n10 0 0\n0 10 0\n7 3 0 1 2\n\nb 4 1\n0 0 5\n10 0 5\n10 10 5\n0 10 5\n7 4 0 1 2 3\n",
    "blank_lines": "\n\ntri 3 1\n\n1.5 -2.9 3\n\n0 0 0\n4 4 4\n\n0 3 0 1 2\n\n\n",
    "quad_repeated_point": "q 4 1\n0 0 0\n1 0 0\n1 1 0\n1 0 0\n0 4 0 1 2 3\n",
    "floats": "f 3 1\n1e3 -1.5e-2 .5\n0x10 inf nan\n-0 2.999 -2.999\n0 3 0 1 2\n",
    "bad_header": "onlytwo 3\n",
    "missing_vertices": "o 3 0\n0 0 0\n",
    "bad_vertex": "o 1 0\n1 2\n",
    "missing_polygons": "o 3 2\n0 0 0\n1 0 0\n0 1 0\n0 3 0 1 2\n",
    "empty_polygon_line": "o 3 1\n0 0 0\n1 0 0\n0 1 0\n   ",
    "only_colour": "o 3 1\n0 0 0\n1 0 0\n0 1 0\n \n",
    "missing_index": "o 3 1\n0 0 0\n1 0 0\n0 1 0\n0 2 0 1\n",
    "five_points": "o 3 1\n0 0 0\n1 0 0\n0 1 0\n0 5 0 1 2\n",
    "negative_count": "o -1 0\n",
    "index_out_of_range": "o 3 1\n0 0 0\n1 0 0\n0 1 0\n0 3 0 1 3\n",
    "huge_coordinate": "o 3 1\n1e12 0 0\n1 0 0\n0 1 0\n0 3 0 1 2\n",
    "too_many_vertices": "o 15001 0\n",
    "long_token": "o" * 120 + " 3 1\n",
    "long_line": "o 3 1\n" + "1 " * 600 + "\n",
}
write("plg_reader", plg)

# --- env.map block chains and blocks ---------------------------------------


def length(n):
    return struct.pack("<i", n)


def control(bits):
    """bits: a string of '0' (literal) and '1' (command), first item first."""
    word = 0
    for i, bit in enumerate(bits):
        if bit == "1":
            word |= 0x8000 >> i
    return struct.pack("<H", word)


# One block using every kind of item: literals, a short run, a long run, a
# short copy, a long copy and an overlapping copy of distance 3.
EVERY_ITEM = (control("000" + "1" + "1" + "1" + "0" + "1")
              + b"xyz"
              + bytes([0x05, 0xAA])            # short run: 8 x 0xAA
              + bytes([0x15, 0x02, 0xBB])      # long run: 56 x 0xBB
              + bytes([0x42, 0x01])            # short copy: 4 from 21 back
              + b"w"
              + bytes([0x2F, 0x00, 0x00]))     # long copy: 16 from 18 back


def compressed_block(items):
    """items: (is_command, bytes) pairs; a control word before each 16."""
    out = b""
    for first in range(0, len(items), 16):
        group = items[first:first + 16]
        out += control("".join("1" if command else "0" for command, _ in group))
        out += b"".join(data for _, data in group)
    return out


def run_items(count, value):
    """Long runs (19..4114 bytes), then a short run or literals for the rest."""
    items = []
    while count >= 19:
        n = min(count, 4114)
        if count - n in (1, 2):
            n -= 3  # leave a remainder a short run can take
        extra = n - 19
        items.append((True, bytes([0x10 | (extra % 16), extra // 16, value])))
        count -= n
    if count >= 3:
        items.append((True, bytes([count - 3, value])))
    else:
        items += [(False, bytes([value]))] * count
    return items


def full_image_runs():
    """The whole 66336-byte image from runs, in three compressed blocks."""
    out = b""
    for block_bytes, value in ((32768, 0x11), (32768, 0x22), (800, 0x33)):
        block = compressed_block(run_items(block_bytes, value))
        out += length(len(block)) + block
    return out + length(0)


envmap = {
    "only_end": length(0),
    "stored_small": length(-40) + bytes(range(40)) + length(0),
    "stored_then_compressed": length(-8) + b"ABCDEFGH" + length(len(EVERY_ITEM)) + EVERY_ITEM + length(0),
    "compressed_every_item": length(len(EVERY_ITEM)) + EVERY_ITEM + length(0),
    "full_image_runs": full_image_runs(),
    "missing_end": length(-4) + b"abcd",
    "truncated_length": b"\x00\x00",
    "truncated_stored": length(-10) + b"abc",
    "truncated_compressed": length(10) + b"\x00\x00ab",
    "compressed_too_long": length(16385) + b"\x00" * 16,
    "stored_too_long": length(-70001) + b"\x00" * 16,
    "copy_before_start": length(4) + control("1") + bytes([0x30, 0x00]) + length(0),
    "item_cut_off": length(3) + control("1") + bytes([0x15]) + length(0),
    "control_cut_off": length(2 + 16 + 1) + control("0" * 16) + b"a" * 16 + b"\x00" + length(0),
    "int32_min_length": length(-2147483648) + length(0),
}
write("envmap_chain", envmap)

decompress = {
    "every_item": b"\xff" + EVERY_ITEM,
    "literals_only": b"\xff" + control("0" * 16) + bytes(range(16)) + control("000") + b"abc",
    "overlap_distance_3": b"\xff" + control("0001") + b"xyz" + bytes([0x80, 0x00]),
    "small_capacity": b"\x05" + control("01") + b"q" + bytes([0x05, 0x11]),
    "longest_run": b"\xff" + control("1") + bytes([0x1F, 0xFF, 0x7E]),
    "longest_copy": b"\xff" + control("01") + b"z" + bytes([0x00, 0x01]) + control("1") + bytes([0x2F, 0xFF, 0xFF]),
    "item_cut_off": b"\xff" + control("1") + bytes([0x15, 0x02]),
    "control_cut_off": b"\xff" + control("0") + b"a" + b"\x00",
    # 16 literals, then the control word of a group with no item.
    "trailing_control": b"\xff" + control("0" * 16) + b"a" * 16 + control("0"),
}
write("decompress", decompress)

# --- drawing routines (InputReader layout: selector byte, then int32) ------


def raw(value):
    return bytes([3]) + struct.pack("<i", value)


def vertex(x, y, u, v):
    return raw(x) + raw(y) + raw(u) + raw(v)


fill = {
    "flat_top": vertex(100, 100, 0, 0) + vertex(110, 100, 100, 0) + vertex(100, 110, 0, 100),
    "general": vertex(100, 100, 0, 0) + vertex(110, 104, 100, 0) + vertex(102, 108, 0, 100),
    "middle_left": vertex(100, 100, 0, 0) + vertex(90, 104, 100, 0) + vertex(102, 108, 0, 100),
    "above_frame": vertex(300, -300, 0, 0) + vertex(-200, 100, 254, 0) + vertex(900, 700, 0, 254),
    "middle_above": vertex(300, -300, 0, 0) + vertex(-200, -100, 254, 0) + vertex(900, 700, 0, 254),
    "wide": vertex(-32768, 10, 0, 0) + vertex(32767, 20, 254, -1) + vertex(0, 390, 127, 254),
    "texture_edges": vertex(0, 0, -5, -5) + vertex(599, 0, 300, -5) + vertex(0, 399, -5, 300),
    "one_row": vertex(10, 50, 0, 0) + vertex(20, 50, 0, 0) + vertex(30, 50, 0, 0),
    "extreme_rows": vertex(100, -2147483648, 0, 0) + vertex(200, 2147483647, 0, 0) + vertex(150, 0, 0, 0),
}
write("fill_triangle", fill)


def line(mode, colour, x0, y0, x1, y1):
    if mode % 3 == 1:
        return bytes([mode, colour]) + struct.pack("<iiii", x0, y0, x1, y1)
    return bytes([mode, colour]) + raw(x0) + raw(y0) + raw(x1) + raw(y1)


lines = {
    "clip_both_sides": line(0, 255, -100, 50, 700, 250),
    "clip_vertical": line(0, 255, 300, 450, 300, -50),
    "both_left": line(0, 255, -10, 10, -20, 300),
    "left_to_below_missing": line(0, 255, -100, 300, 100, 900),
    "wrapping": line(0, 255, -2147483648, 5, 2147483647, 7),
    "draw_horizontal": line(1, 255, 10, 50, 20, 50),
    "draw_steep": line(1, 255, 0, 0, 5, 3),
    "draw_far_edges": line(1, 255, 600, 0, 600, 400),
    "draw_bottom_row": line(1, 255, 0, 400, 600, 400),
    "draw_arbitrary": line(2, 9, -5000, -7, 90000, 123456),
}
write("lines", lines)


def view(yaw, pitch, distance, vertices, triangles, reach_small=True):
    out = struct.pack("<H", yaw + 720) + struct.pack("<H", pitch + 720)
    out += bytes([0]) + struct.pack("<i", distance)  # selector 0: any 32-bit distance
    out += bytes([len(vertices) - 1, len(triangles), 0 if reach_small else 1])
    for v in vertices:
        if reach_small:
            out += bytes((c // 8) & 0xFF for c in v)
        else:
            out += b"".join(raw(c) for c in v)
    for t in triangles:
        out += bytes(t)
    return out


CUBE_V = [(-40, -40, -40), (40, -40, -40), (40, 40, -40), (-40, 40, -40),
          (-40, -40, 40), (40, -40, 40), (40, 40, 40), (-40, 40, 40)]
CUBE_T = [(0, 2, 1), (0, 3, 2), (4, 5, 6), (4, 6, 7), (0, 1, 5), (0, 5, 4),
          (1, 2, 6), (1, 6, 5), (2, 3, 7), (2, 7, 6), (3, 0, 4), (3, 4, 7)]
views = {
    "cube_initial": view(0, 60, 150, CUBE_V, CUBE_T),
    "cube_near": view(45, 30, 20, CUBE_V, CUBE_T),
    "cube_behind": view(-154, -45, -150, CUBE_V, CUBE_T),
    "cube_table_ends": view(719, -720, 100, CUBE_V, CUBE_T),
    "huge_coordinates": view(10, 80, 2147483647,
                             [(2147483647, 0, 0), (-2147483648, 1, 0), (0, 2147483647, -2147483648)],
                             [(0, 1, 2), (2, 1, 0)], reach_small=False),
}
write("view", views)

# --- the shell: messages (op byte, then its operands) ----------------------

KEY, DOWN, MOVE, UP, STEP, ABOUT, OTHER = 0, 2, 3, 4, 5, 6, 7


def key(index):  # 0..6: SPACE, left, up, right, down, V, W
    return bytes([KEY, index])


def point(op, x, y):
    return bytes([op]) + struct.pack("<I", (x & 0xFFFF) | ((y & 0xFFFF) << 16))


def step(item, selector, value=0, how=3):
    return bytes([STEP, item, how, selector]) + struct.pack("<i", value)


shell = {
    "keys": b"".join(key(i % 7) for i in range(20)),
    "drag": point(DOWN, 300, 200) + point(MOVE, 303, 197) + point(MOVE, 900, 65535) + point(UP, 0, 0),
    "release_without_press": point(UP, 300, 200) + key(3),
    "extreme_steps": step(0, 0) + key(3) + key(3) + step(1, 1) + key(2) + key(4) + step(2, 0) + key(0) + key(5),
    "int32_min_step": step(0, 2) + key(1) + key(3) + step(2, 2) + key(0) + key(0),
    "refused_steps": step(0, 4, 0) + step(1, 0, 0, how=1) + step(2, 0, 0, how=0) + key(3),
    "wireframe_far": step(2, 0) + key(6) + key(5) + key(5) + key(3),
    "about_and_unknown": bytes([ABOUT, 0, ABOUT, 1, OTHER, 0, 7, OTHER, 1, 0]) + key(6),
}
write("shell", shell)

# --- the env.map writer: first byte < 128 the image itself, else a pattern --

writer = {
    "empty": b"",
    "short_image": bytes([5]) + b"abcabcabcabcxyz" * 4 + bytes(range(64)),
    "runs_and_repeats": bytes([200, 0x0F, 0x4F, 0x8F, 0xCF, 0x3A, 0x21, 0x00, 0xFF]),
    "noise": bytes([129]) + bytes((i * 97 + 13) & 0xFF for i in range(300)),
    "single_byte_pattern": bytes([255, 0xC7]),
}
write("envmap_writer", writer)

# --- models for glint convert's importer: the first byte picks the format --
# (0 obj, 1 stl, 2 ply, 3 off, 4 gltf, 5 glb), the rest is the file.

TETRA_POINTS = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
TETRA_FACES = [(0, 1, 2), (0, 3, 1), (0, 2, 3), (1, 3, 2)]


def tetra_obj():
    text = "o tet\n" + "".join("v %g %g %g\n" % p for p in TETRA_POINTS)
    return text + "".join("f %d %d %d\n" % tuple(i + 1 for i in f) for f in TETRA_FACES)


def tetra_stl_ascii():
    text = "solid tet\n"
    for f in TETRA_FACES:
        text += "facet normal 0 0 0\nouter loop\n"
        text += "".join("vertex %g %g %g\n" % TETRA_POINTS[i] for i in f)
        text += "endloop\nendfacet\n"
    return text + "endsolid tet\n"


def tetra_stl_binary():
    data = bytes(80) + struct.pack("<I", len(TETRA_FACES))
    for f in TETRA_FACES:
        data += struct.pack("<3f", 0, 0, 0)
        for i in f:
            data += struct.pack("<3f", *TETRA_POINTS[i])
        data += struct.pack("<H", 0)
    return data


PLY_PROPERTIES = ("element vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                  "element face 4\nproperty list uchar int vertex_indices\nend_header\n")


def tetra_ply_ascii():
    text = "ply\nformat ascii 1.0\n" + PLY_PROPERTIES
    text += "".join("%g %g %g\n" % p for p in TETRA_POINTS)
    return text + "".join("3 %d %d %d\n" % f for f in TETRA_FACES)


def tetra_ply_binary():
    data = ("ply\nformat binary_little_endian 1.0\n" + PLY_PROPERTIES).encode()
    data += b"".join(struct.pack("<3f", *p) for p in TETRA_POINTS)
    return data + b"".join(struct.pack("<B3i", 3, *f) for f in TETRA_FACES)


def tetra_off():
    text = "OFF\n4 4 0\n" + "".join("%g %g %g\n" % p for p in TETRA_POINTS)
    return text + "".join("3 %d %d %d\n" % f for f in TETRA_FACES)


def tetra_buffer():
    data = b"".join(struct.pack("<3f", *p) for p in TETRA_POINTS)
    return data + b"".join(struct.pack("<3H", *f) for f in TETRA_FACES)


def gltf_json(uri, nodes='[{"mesh": 0}]'):
    return ('{"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": %s, '
            '"meshes": [{"name": "tet", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}], '
            '"buffers": [{"byteLength": 72%s}], '
            '"bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48}, '
            '{"buffer": 0, "byteOffset": 48, "byteLength": 24}], '
            '"accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", '
            '"min": [0, 0, 0], "max": [1, 1, 1]}, '
            '{"bufferView": 1, "componentType": 5123, "count": 12, "type": "SCALAR"}]}' % (nodes, uri))


def tetra_glb():
    text = gltf_json("").encode()
    text += b" " * (-len(text) % 4)
    binary = tetra_buffer()
    chunks = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(binary), 0x004E4942) + binary
    return b"glTF" + struct.pack("<II", 2, 12 + len(chunks)) + chunks


def tetra_gltf():
    import base64
    return gltf_json(', "uri": "data:application/octet-stream;base64,%s"' % base64.b64encode(tetra_buffer()).decode())


def tagged(format_index, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    return bytes([format_index]) + data


importer = {
    "obj": tagged(0, tetra_obj()),
    "stl_ascii": tagged(1, tetra_stl_ascii()),
    "stl_binary": tagged(1, tetra_stl_binary()),
    "ply_ascii": tagged(2, tetra_ply_ascii()),
    "ply_binary": tagged(2, tetra_ply_binary()),
    "off": tagged(3, tetra_off()),
    "gltf": tagged(4, tetra_gltf()),
    "gltf_nested": tagged(4, gltf_json(
        ', "uri": "data:application/octet-stream;base64,AAAA"',
        '[{"children": [1, 1]}, {"children": [2]}, {"mesh": 0}]')),
    "glb": tagged(5, tetra_glb()),
    # glTF 1.0's nodes and scenes named by key, one node shared by two.
    "gltf_named_nodes": tagged(4, '{"asset": {"version": "1.0"}, "scene": "s", "scenes": {"s": {"nodes": ["a"]}}, '
                               '"nodes": {"a": {"children": ["b", "b"]}, "b": {"children": ["c"]}, "c": {}}}'),
    # A second scene, which the library does not load, whose node loops.
    "gltf_loop_elsewhere": tagged(4, gltf_json(
        ', "uri": "data:application/octet-stream;base64,AAAA"',
        '[{"mesh": 0}, {"children": [1]}]').replace('"scenes": [{"nodes": [0]}]',
                                                     '"scenes": [{"nodes": [0]}, {"nodes": [1]}]')),
}
write("importer", importer)
