// The page's model importer, in a worker of its own: a long read never
// holds the page, and the page ends it at once (a cancel, its time limit)
// by terminating the worker. It loads, the first time it is asked:
//   assimpjs.js / .wasm      assimp built for WebAssembly, which reads the model
//   meshopt_simplifier.js    meshoptimizer's WebAssembly build, which simplifies
//   convert.js / .wasm       glint convert's own steps after reading (page_convert.cpp)
// and answers each model with the PLG text glint convert would write.
//
// The page posts { files: [{ name, bytes }], model } (the model's file
// first among the files it may open: an OBJ's .mtl, a glTF's .bin); the
// worker posts { kind: 'progress', stage, percent } as it goes (percent < 0
// when the stage has no measure), then { kind: 'done', plg, summary } or
// { kind: 'failed', reason }.
'use strict';

let importer = null; // { assimp, convert } once loaded

function postProgress(stage, percent) {
  self.postMessage({ kind: 'progress', stage: stage, percent: percent });
}

// The bytes at url, with the share received so far as progress.
async function fetchWithProgress(url, stage) {
  postProgress(stage, -1);
  const response = await fetch(url);
  if (!response.ok) throw new Error(url + ': the server answered ' + response.status);
  const total = Number(response.headers.get('Content-Length')) || 0;
  const reader = response.body.getReader();
  const chunks = [];
  let received = 0;
  postProgress(stage, total ? 0 : -1);
  for (;;) {
    const part = await reader.read();
    if (part.done) break;
    chunks.push(part.value);
    received += part.value.length;
    postProgress(stage, total ? Math.min(100, Math.floor((received * 100) / total)) : -1);
  }
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

async function loadImporter() {
  if (importer !== null) return importer;
  const wasm = await fetchWithProgress('assimpjs.wasm', 'loading the model importer (assimp)');
  postProgress('starting the model importer', -1);
  importScripts('assimpjs.js', 'meshopt_simplifier.js', 'convert.js');
  const modules = await Promise.all([
    self.assimpjs({ wasmBinary: wasm.buffer }),
    self.createPageConvert({}),
    self.MeshoptSimplifier.ready,
  ]);
  importer = { assimp: modules[0], convert: modules[1] };
  return importer;
}

// ---- the scene assimp exports as binary glTF ------------------------------

// assimp hands its scene over as binary glTF: the one form it exports with
// every position as the float it read and every node's transform whole.
function readGlb(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const jsonLength = view.getUint32(12, true);
  const json = JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + jsonLength)));
  const binAt = 20 + jsonLength;
  const bin = binAt + 8 <= bytes.length ? bytes.subarray(binAt + 8, binAt + 8 + view.getUint32(binAt, true)) : null;
  return { json: json, bin: bin };
}

const COMPONENT_ARRAYS = { 5121: Uint8Array, 5123: Uint16Array, 5125: Uint32Array, 5126: Float32Array };
const COMPONENTS_PER_TYPE = { SCALAR: 1, VEC3: 3 };

// An accessor's values as a fresh typed array, whatever its stride.
function accessorValues(glb, index) {
  const accessor = glb.json.accessors[index];
  const bufferView = glb.json.bufferViews[accessor.bufferView];
  const Type = COMPONENT_ARRAYS[accessor.componentType];
  const width = COMPONENTS_PER_TYPE[accessor.type];
  if (!Type || !width) throw new Error('the importer exported an accessor of a kind the page does not read');
  const start = (bufferView.byteOffset || 0) + (accessor.byteOffset || 0);
  const stride = bufferView.byteStride || Type.BYTES_PER_ELEMENT * width;
  const out = new Type(accessor.count * width);
  const bytes = new Uint8Array(Type.BYTES_PER_ELEMENT * width);
  const element = new Type(bytes.buffer);
  for (let i = 0; i < accessor.count; ++i) {
    bytes.set(glb.bin.subarray(start + i * stride, start + i * stride + bytes.length));
    out.set(element, i * width);
  }
  return out;
}

// Faces of a primitive that are not triangles: one per point, per line.
const FACE_CORNERS = { 0: 1, 1: 2, 4: 3 };

// Each primitive is one of assimp's meshes (its exporter gathers a node's
// meshes into the primitives of one glTF mesh); glTF keeps matrices by
// columns, assimp and the converter by rows.
function sceneOfGlb(glb) {
  const json = glb.json;
  const meshes = [];
  const meshesOf = (json.meshes || []).map(function (mesh) {
    return (mesh.primitives || []).map(function (primitive) {
      const corners = FACE_CORNERS[primitive.mode === undefined ? 4 : primitive.mode];
      if (!corners) throw new Error('the importer exported faces of a kind the page does not read');
      const positions = accessorValues(glb, primitive.attributes.POSITION);
      const count = positions.length / 3;
      const indices =
        primitive.indices !== undefined
          ? Uint32Array.from(accessorValues(glb, primitive.indices))
          : Uint32Array.from({ length: count }, (_, i) => i);
      meshes.push({
        name: mesh.name || '',
        positions: positions,
        triangles: corners === 3 ? indices : new Uint32Array(0),
        otherFaces: corners === 3 ? 0 : Math.floor(indices.length / corners),
      });
      return meshes.length - 1;
    });
  });
  const nodes = (json.nodes || []).map(function (node) {
    if (node.translation || node.rotation || node.scale)
      throw new Error('the importer exported a node transform the page does not read');
    const columns = node.matrix || [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const rows = new Float32Array(16);
    for (let i = 0; i < 4; ++i) for (let j = 0; j < 4; ++j) rows[i * 4 + j] = columns[j * 4 + i];
    return {
      name: node.name || '',
      transform: rows,
      meshes: node.mesh !== undefined ? meshesOf[node.mesh] : [],
      children: node.children || [],
    };
  });
  // The root comes first; the exporter writes the scene's one root node.
  const roots = json.scenes[json.scene || 0].nodes;
  if (roots.length !== 1) throw new Error('the importer exported a scene without its root');
  const order = [roots[0]].concat(
    nodes
      .map((_, i) => i)
      .filter(function (i) {
        return i !== roots[0];
      }),
  );
  const newIndex = new Map(order.map((old, i) => [old, i]));
  return {
    meshes: meshes,
    nodes: order.map(function (old) {
      const node = nodes[old];
      return Object.assign({}, node, {
        children: node.children.map(function (child) {
          return newIndex.get(child);
        }),
      });
    }),
  };
}

// The glTF exporter gives every node below the root a name of its own:
// "node" (then "node_0", ...) for one without a name, NAME_node for a
// second NAME. The converter names objects after their nodes where a mesh
// has no name of its own, as assimp read them; when the exported names
// show such a made-up one, they are taken from assimp's JSON export of the
// same scene instead, whose node tree is the glTF's in the same order (its
// positions are printed to six digits, so only its names are used).
const EXPORTER_MADE_NAME = /(^|_)node(_\d+)?$/;

function restoreNodeNames(glb, exportJson) {
  const nodes = glb.json.nodes || [];
  if (
    !nodes.some(function (node) {
      return EXPORTER_MADE_NAME.test(node.name || '');
    })
  )
    return;
  const result = exportJson();
  if (!result.IsSuccess() || result.FileCount() < 1) return;
  const tree = JSON.parse(new TextDecoder().decode(result.GetFile(0).GetContent())).rootnode;
  const names = [];
  const pending = [tree];
  while (pending.length > 0) {
    const node = pending.pop();
    names.push(node.name || '');
    const children = node.children || [];
    for (let i = children.length - 1; i >= 0; --i) pending.push(children[i]);
  }
  if (names.length !== nodes.length) return;
  nodes.forEach(function (node, i) {
    node.name = names[i];
  });
}

// ---- into the converter's module ------------------------------------------

function withArrays(convert, arrays, body) {
  const pointers = arrays.map(function (array) {
    const pointer = convert._malloc(Math.max(4, array.byteLength));
    convert.HEAPU8.set(new Uint8Array(array.buffer, array.byteOffset, array.byteLength), pointer);
    return pointer;
  });
  try {
    return body(pointers);
  } finally {
    for (const pointer of pointers) convert._free(pointer);
  }
}

function handOver(convert, scene) {
  convert.ccall('page_scene_clear', null, [], []);
  for (const mesh of scene.meshes) {
    withArrays(convert, [mesh.positions, mesh.triangles], function (p) {
      convert.ccall(
        'page_scene_add_mesh',
        null,
        ['string', 'number', 'number', 'number', 'number', 'number'],
        [mesh.name, p[0], mesh.positions.length / 3, p[1], mesh.triangles.length, mesh.otherFaces],
      );
    });
  }
  for (const node of scene.nodes) {
    const meshes = Uint32Array.from(node.meshes);
    const children = Uint32Array.from(node.children);
    withArrays(convert, [node.transform, meshes, children], function (p) {
      convert.ccall(
        'page_scene_add_node',
        null,
        ['string', 'number', 'number', 'number', 'number', 'number'],
        [node.name, p[0], p[1], meshes.length, p[2], children.length],
      );
    });
  }
}

// ---- one model --------------------------------------------------------------

function baseName(name) {
  return name.slice(name.lastIndexOf('/') + 1);
}

async function convertModel(request) {
  const modules = await loadImporter();
  const convert = modules.convert;
  const model = request.files[0];
  const folder = '/model';
  convert.FS.mkdirTree(folder);
  const path = folder + '/' + baseName(model.name);
  convert.FS.writeFile(path, model.bytes);
  const sound = convert.ccall('page_check_model', 'number', ['string'], [path]);
  // The importer reads an OBJ file of many objects in the form it reads in
  // linear time, as glint convert hands it over. The rewritten copy has a
  // folder of its own: beside the model it could bear the model's name.
  const easedFolder = '/eased';
  convert.FS.mkdirTree(easedFolder);
  const eased = easedFolder + '/model.obj';
  let modelBytes = model.bytes;
  if (sound && convert.ccall('page_ease_obj', 'number', ['string', 'string'], [path, eased])) {
    modelBytes = convert.FS.readFile(eased);
    convert.FS.unlink(eased);
  }
  convert.FS.unlink(path);
  if (!sound) return { kind: 'failed', reason: convert.ccall('page_convert_text', 'string', [], []) };

  postProgress('reading ' + baseName(model.name), -1);
  const byName = new Map(
    request.files.map(function (file) {
      return [baseName(file.name), file.bytes];
    }),
  );
  byName.set(baseName(model.name), modelBytes);
  const exists = function (name) {
    return byName.has(name);
  };
  const load = function (name) {
    return byName.get(name);
  };
  const result = modules.assimp.ConvertFile(baseName(model.name), 'glb2', modelBytes, exists, load);
  if (!result.IsSuccess() || result.FileCount() < 1) {
    return {
      kind: 'failed',
      reason:
        model.name +
        ': the importer (assimp) cannot read it: the file is damaged, or not of a format it reads' +
        (request.files.length > 1 ? '' : ', or it names a file that was not opened with it') +
        ' (' +
        result.GetErrorCode() +
        ')',
    };
  }
  postProgress('placing the meshes', -1);
  const glb = readGlb(result.GetFile(0).GetContent());
  restoreNodeNames(glb, function () {
    return modules.assimp.ConvertFile(baseName(model.name), 'assjson', modelBytes, exists, load);
  });
  const scene = sceneOfGlb(glb);
  handOver(convert, scene);
  const converted = convert.ccall('page_convert', 'number', ['string', 'string'], [model.name, request.output]);
  const text = convert.ccall('page_convert_text', 'string', [], []);
  if (!converted) return { kind: 'failed', reason: text };
  return { kind: 'done', plg: text, summary: convert.ccall('page_convert_summary', 'string', [], []) };
}

self.onmessage = function (event) {
  convertModel(event.data).then(
    function (answer) {
      self.postMessage(answer);
    },
    function (error) {
      const memory = error instanceof RangeError || /memory/i.test(String(error && error.message));
      self.postMessage({
        kind: 'failed',
        reason:
          event.data.files[0].name +
          ': ' +
          (memory ? 'the importer ran out of the memory a page may use' : 'the importer failed: ' + error),
      });
    },
  );
};
