# meshoptimizer's simplifier as a classic script: its one ES module export
# line becomes a global of the worker. A release that changes that line
# stops the build rather than shipping a script that defines nothing.
file(READ "${INPUT}" text)
set(export_line "export { MeshoptSimplifier };")
string(FIND "${text}" "${export_line}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${INPUT} no longer ends with '${export_line}'")
endif()
string(REPLACE "${export_line}" "self.MeshoptSimplifier = MeshoptSimplifier;" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
