// A gemmi model built atom by atom, for the formats molconv reads itself and
// then filters as structures: a chain or residue begins where its name or
// number changes.
#pragma once

#include <gemmi/model.hpp>

#include <string>

namespace molconv {

struct BuiltAtom {
    std::string chain, residue;
    int number;  // the residue's
    char icode;  // its insertion code, ' ' for none
    std::string name;
    int element;  // atomic number, 0 when it cannot be told
    double x, y, z;
};

class ModelBuilder {
  public:
    explicit ModelBuilder(gemmi::Model& model) : model_(model) {}
    void add(const BuiltAtom& atom);

  private:
    gemmi::Model& model_;
};

}  // namespace molconv
