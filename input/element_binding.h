// Binding each atom to its element's radius, colour and material.
#pragma once

namespace molray {

/// Gives every atom its element's colour and radius, its Phong constants, its
/// kd_ptr entry and, under a style that draws bonds, its covalent radius;
/// counts the atoms into num_spheres and sizes the per-sphere tables to them.
/// The work tables are sized by the threads that trace (size_work_tables).
void load_pointers();

}  // namespace molray
