// Small models of every format the page's importer is held to, written by
// the tests themselves: each a shape with uneven coordinates (so a lost
// digit or a turned axis shows), some with the files that come beside them
// (an OBJ's materials, a glTF's buffer) and node transforms (so the
// placement is tested, not only the reading).
//
// Each fixture is { format, files: [{ name, bytes }] }, the model first.

const text = (string) => new TextEncoder().encode(string);

// A cube whose corners are not quite square, six quads wound
// counter-clockwise seen from outside.
const CUBE = [
  [-0.5, -0.5, -0.5],
  [0.6, -0.5, -0.5],
  [0.6, 0.55, -0.5],
  [-0.5, 0.55, -0.5],
  [-0.5, -0.5, 0.45],
  [0.6, -0.5, 0.45],
  [0.6, 0.55, 0.45],
  [-0.5, 0.55, 0.45],
];
const CUBE_QUADS = [
  [0, 3, 2, 1],
  [4, 5, 6, 7],
  [0, 1, 5, 4],
  [2, 3, 7, 6],
  [1, 2, 6, 5],
  [0, 4, 7, 3],
];
const quadsAsTriangles = (quads) =>
  quads.flatMap(([a, b, c, d]) => [
    [a, b, c],
    [a, c, d],
  ]);

const TETRA = [
  [0.1, 0.2, 0.3],
  [1.7, 0.25, 0.1],
  [0.9, 1.6, 0.2],
  [0.8, 0.7, 1.9],
];
const TETRA_FACES = [
  [0, 2, 1],
  [0, 1, 3],
  [1, 2, 3],
  [2, 0, 3],
];

const PYRAMID = [
  [-1, 0, -1],
  [1.2, 0, -1],
  [1.2, 0, 0.9],
  [-1, 0, 0.9],
  [0.07, 1.37, -0.03],
];
const PYRAMID_FACES = [
  [0, 1, 2],
  [0, 2, 3],
  [0, 4, 1],
  [1, 4, 2],
  [2, 4, 3],
  [3, 4, 0],
];

const OCTA = [
  [1.1, 0, 0],
  [-0.9, 0, 0],
  [0, 1.3, 0],
  [0, -0.7, 0],
  [0, 0, 0.8],
  [0, 0, -1.2],
];
const OCTA_FACES = [
  [0, 2, 4],
  [4, 2, 1],
  [1, 2, 5],
  [5, 2, 0],
  [4, 3, 0],
  [1, 3, 4],
  [5, 3, 1],
  [0, 3, 5],
];

const PRISM = [
  [0, 0, 0],
  [1.5, 0, 0],
  [0.4, 1.1, 0],
  [0, 0, 2.2],
  [1.5, 0, 2.2],
  [0.4, 1.1, 2.2],
];

function obj() {
  const lines = ['# a crate', 'mtllib crate.mtl', 'o crate', 'usemtl red'];
  for (const [x, y, z] of CUBE) lines.push(`v ${x} ${y} ${z}`);
  for (const quad of CUBE_QUADS) lines.push('f ' + quad.map((i) => i + 1).join(' '));
  return {
    format: 'OBJ with its .mtl',
    files: [
      { name: 'crate.obj', bytes: text(lines.join('\n') + '\n') },
      { name: 'crate.mtl', bytes: text('newmtl red\nKd 0.8 0.1 0.1\n') },
    ],
  };
}

function normal([a, b, c], points) {
  const u = points[b].map((v, k) => v - points[a][k]);
  const w = points[c].map((v, k) => v - points[a][k]);
  return [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
}

function stlText() {
  const lines = ['solid spike'];
  for (const face of TETRA_FACES) {
    lines.push(`facet normal ${normal(face, TETRA).join(' ')}`, 'outer loop');
    for (const i of face) lines.push(`vertex ${TETRA[i].join(' ')}`);
    lines.push('endloop', 'endfacet');
  }
  lines.push('endsolid spike');
  return { format: 'STL (text)', files: [{ name: 'spike.stl', bytes: text(lines.join('\n') + '\n') }] };
}

function stlBinary() {
  const bytes = new Uint8Array(84 + 50 * PYRAMID_FACES.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(80, PYRAMID_FACES.length, true);
  PYRAMID_FACES.forEach((face, f) => {
    const values = normal(face, PYRAMID).concat(...face.map((i) => PYRAMID[i]));
    values.forEach((value, k) => view.setFloat32(84 + 50 * f + 4 * k, value, true));
  });
  return { format: 'STL (binary)', files: [{ name: 'pyramid.stl', bytes }] };
}

function ply() {
  const faces = [
    [0, 2, 1],
    [3, 4, 5],
    [0, 1, 4, 3],
    [1, 2, 5, 4],
    [2, 0, 3, 5],
  ];
  const lines = [
    'ply',
    'format ascii 1.0',
    `element vertex ${PRISM.length}`,
    'property float x',
    'property float y',
    'property float z',
    `element face ${faces.length}`,
    'property list uchar int vertex_indices',
    'end_header',
  ];
  for (const point of PRISM) lines.push(point.join(' '));
  for (const face of faces) lines.push(`${face.length} ${face.join(' ')}`);
  return { format: 'PLY', files: [{ name: 'prism.ply', bytes: text(lines.join('\n') + '\n') }] };
}

function off() {
  const lines = ['OFF', `${OCTA.length} ${OCTA_FACES.length} 0`];
  for (const point of OCTA) lines.push(point.join(' '));
  for (const face of OCTA_FACES) lines.push(`3 ${face.join(' ')}`);
  return { format: 'OFF', files: [{ name: 'gem.off', bytes: text(lines.join('\n') + '\n') }] };
}

// glTF keeps matrices by columns: a quarter turn about z, a stretch and a
// shift.
const TURNED = [0, 1.5, 0, 0, -1.5, 0, 0, 0, 0, 0, 1.5, 0, 0.25, -0.5, 0.75, 1];
const SHIFTED = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3.1, 0.2, -0.4, 1];

// The pyramid as one glTF mesh: its buffer (positions, then indices) and
// the JSON naming it, with the nodes given.
function gltfParts(nodes, bufferUri) {
  const positions = new Float32Array(PYRAMID.flat());
  const indices = new Uint32Array(PYRAMID_FACES.flat());
  const buffer = new Uint8Array(positions.byteLength + indices.byteLength);
  buffer.set(new Uint8Array(positions.buffer), 0);
  buffer.set(new Uint8Array(indices.buffer), positions.byteLength);
  const low = [0, 1, 2].map((k) => Math.min(...PYRAMID.map((p) => Math.fround(p[k]))));
  const high = [0, 1, 2].map((k) => Math.max(...PYRAMID.map((p) => Math.fround(p[k]))));
  const json = {
    asset: { version: '2.0' },
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes,
    meshes: [{ name: 'roof', primitives: [{ attributes: { POSITION: 0 }, indices: 1, mode: 4 }] }],
    buffers: [{ byteLength: buffer.length, ...(bufferUri ? { uri: bufferUri } : {}) }],
    bufferViews: [
      { buffer: 0, byteOffset: 0, byteLength: positions.byteLength },
      { buffer: 0, byteOffset: positions.byteLength, byteLength: indices.byteLength },
    ],
    accessors: [
      { bufferView: 0, componentType: 5126, count: PYRAMID.length, type: 'VEC3', min: low, max: high },
      { bufferView: 1, componentType: 5125, count: indices.length, type: 'SCALAR' },
    ],
  };
  return { json, buffer };
}

function gltf() {
  const nodes = [
    { name: 'yard', children: [1] },
    { name: 'turned', matrix: TURNED, mesh: 0 },
  ];
  const { json, buffer } = gltfParts(nodes, 'roof.bin');
  return {
    format: 'glTF with its .bin',
    files: [
      { name: 'roof.gltf', bytes: text(JSON.stringify(json)) },
      { name: 'roof.bin', bytes: buffer },
    ],
  };
}

// glTF whose mesh has no name, placed by two nodes of one name and one
// node of none: glint convert names the objects after the nodes (and the
// file), which assimp's glTF export renames to keep them apart.
function unnamedGltf() {
  const nodes = [
    { name: 'axle', children: [1, 2, 3] },
    { name: 'wheel', matrix: TURNED, mesh: 0 },
    { name: 'wheel', matrix: SHIFTED, mesh: 0 },
    { mesh: 0 },
  ];
  const { json, buffer } = gltfParts(nodes, null);
  delete json.meshes[0].name;
  json.buffers[0].uri = 'data:application/octet-stream;base64,' + Buffer.from(buffer).toString('base64');
  return { format: 'glTF with unnamed meshes', files: [{ name: 'wheels.gltf', bytes: text(JSON.stringify(json)) }] };
}

// Binary glTF, the mesh placed twice: turned and shifted.
function glb() {
  const nodes = [
    { name: 'yard', children: [1, 2] },
    { name: 'turned', matrix: TURNED, mesh: 0 },
    { name: 'shifted', matrix: SHIFTED, mesh: 0 },
  ];
  const { json, buffer } = gltfParts(nodes, null);
  const pad = (bytes, fill) => {
    const padded = new Uint8Array(Math.ceil(bytes.length / 4) * 4).fill(fill);
    padded.set(bytes);
    return padded;
  };
  const jsonChunk = pad(text(JSON.stringify(json)), 0x20);
  const binChunk = pad(buffer, 0);
  const bytes = new Uint8Array(12 + 8 + jsonChunk.length + 8 + binChunk.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, 0x46546c67, true);
  view.setUint32(4, 2, true);
  view.setUint32(8, bytes.length, true);
  view.setUint32(12, jsonChunk.length, true);
  view.setUint32(16, 0x4e4f534a, true);
  bytes.set(jsonChunk, 20);
  view.setUint32(20 + jsonChunk.length, binChunk.length, true);
  view.setUint32(24 + jsonChunk.length, 0x004e4942, true);
  bytes.set(binChunk, 28 + jsonChunk.length);
  return { format: 'GLB', files: [{ name: 'roofs.glb', bytes }] };
}

// 3DS: chunks of an id, a length that counts the chunk's own six bytes,
// and the contents; one object of the tetrahedron.
function threeDs() {
  const chunk = (id, ...parts) => {
    const body = parts.reduce((all, part) => all.concat(Array.from(part)), []);
    const bytes = new Uint8Array(6 + body.length);
    const view = new DataView(bytes.buffer);
    view.setUint16(0, id, true);
    view.setUint32(2, bytes.length, true);
    bytes.set(body, 6);
    return bytes;
  };
  const u16 = (...values) => {
    const bytes = new Uint8Array(values.length * 2);
    values.forEach((v, i) => new DataView(bytes.buffer).setUint16(i * 2, v, true));
    return bytes;
  };
  const f32 = (...values) => new Uint8Array(new Float32Array(values).buffer);
  const vertices = chunk(0x4110, u16(TETRA.length), f32(...TETRA.flat()));
  const faces = chunk(0x4120, u16(TETRA_FACES.length), u16(...TETRA_FACES.flatMap((face) => [...face, 0])));
  const object = chunk(0x4000, text('shard\0'), chunk(0x4100, vertices, faces));
  const bytes = chunk(0x4d4d, chunk(0x0002, new Uint8Array([3, 0, 0, 0])), chunk(0x3d3d, object));
  return { format: '3DS', files: [{ name: 'shard.3ds', bytes }] };
}

// Collada, z up as CAD tools write it, with a node that moves the cube.
function collada() {
  const triangles = quadsAsTriangles(CUBE_QUADS);
  const xml = `<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
  <library_geometries>
    <geometry id="box-mesh" name="box">
      <mesh>
        <source id="box-positions">
          <float_array id="box-positions-array" count="${CUBE.length * 3}">${CUBE.flat().join(' ')}</float_array>
          <technique_common>
            <accessor source="#box-positions-array" count="${CUBE.length}" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="box-vertices"><input semantic="POSITION" source="#box-positions"/></vertices>
        <triangles count="${triangles.length}">
          <input semantic="VERTEX" source="#box-vertices" offset="0"/>
          <p>${triangles.flat().join(' ')}</p>
        </triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene" name="scene">
      <node id="box-node" name="box">
        <matrix>1 0 0 0.5 0 0.8 -0.6 0.1 0 0.6 0.8 -0.2 0 0 0 1</matrix>
        <instance_geometry url="#box-mesh"/>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
`;
  return { format: 'Collada', files: [{ name: 'box.dae', bytes: text(xml) }] };
}

export const MODELS = [obj(), stlText(), stlBinary(), ply(), off(), gltf(), unnamedGltf(), glb(), threeDs(), collada()];

// A torus with ridges along it, rings x segments quads, as OBJ: a model
// over the viewer's store when large.
export function ridgedTorus(rings, segments) {
  const lines = ['o ridges'];
  for (let i = 0; i < rings; ++i) {
    for (let j = 0; j < segments; ++j) {
      const u = (2 * Math.PI * i) / rings;
      const v = (2 * Math.PI * j) / segments;
      const r = 0.3 + 0.02 * Math.sin(9 * u) * Math.cos(5 * v);
      lines.push(`v ${(1 + r * Math.cos(v)) * Math.cos(u)} ${r * Math.sin(v)} ${(1 + r * Math.cos(v)) * Math.sin(u)}`);
    }
  }
  const at = (i, j) => (i % rings) * segments + (j % segments) + 1;
  for (let i = 0; i < rings; ++i)
    for (let j = 0; j < segments; ++j) lines.push(`f ${at(i, j)} ${at(i, j + 1)} ${at(i + 1, j + 1)} ${at(i + 1, j)}`);
  return lines.join('\n') + '\n';
}

// An OBJ file of many objects, each a small triangle of its own: glint
// convert hands the importer such a file in the form it reads in linear
// time, and the page must too (the objects come out the same either way).
export function manyObjectsObj(count) {
  const lines = [];
  for (let i = 0; i < count; ++i) {
    const x = (i % 40) * 0.5;
    const z = Math.floor(i / 40) * 0.5;
    lines.push(`o part${i}`, `v ${x} 0 ${z}`, `v ${x + 0.4} 0 ${z}`, `v ${x} ${0.3 + (i % 7) * 0.05} ${z + 0.1}`);
    lines.push(`f ${3 * i + 1} ${3 * i + 2} ${3 * i + 3}`);
  }
  return { name: 'parts.obj', bytes: text(lines.join('\n') + '\n') };
}

// A binary STL whose header promises more facets than the file holds.
export function cutShortStl() {
  const bytes = new Uint8Array(84 + 50);
  new DataView(bytes.buffer).setUint32(80, 1000, true);
  return { name: 'cut.stl', bytes };
}

// A PLY file whose header never ends: glint convert refuses it before the
// importer reads it, and so does the page.
export function endlessPlyHeader() {
  return { name: 'endless.ply', bytes: text('ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n') };
}
