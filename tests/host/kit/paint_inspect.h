// Helpers to read paint lists in tests.
#pragma once

#include <string>
#include <vector>

#include "kit/core/paint_ops.h"

namespace kit_test {

inline std::vector<const kit::PaintOp*> OpsOf(const kit::PaintList& ops,
                                              const kit::CControlUI* control) {
  std::vector<const kit::PaintOp*> out;
  for (const auto& op : ops) {
    if (op.control == control) out.push_back(&op);
  }
  return out;
}

template <typename T>
std::vector<const T*> OpsOfKind(const kit::PaintList& ops, const kit::CControlUI* control) {
  std::vector<const T*> out;
  for (const auto& op : ops) {
    if (op.control != control) continue;
    if (const T* typed = std::get_if<T>(&op.op)) out.push_back(typed);
  }
  return out;
}

// "fill,image,text,border" for the operations of one control.
inline std::string KindsOf(const kit::PaintList& ops, const kit::CControlUI* control) {
  std::string kinds;
  for (const auto* op : OpsOf(ops, control)) {
    if (!kinds.empty()) kinds += ",";
    static const char* const kNames[] = {"fill", "image", "text", "border"};
    kinds += kNames[op->op.index()];
  }
  return kinds;
}

// The member names of an image op's candidates, joined by "|".
inline std::wstring Candidates(const kit::ImageOp& op) {
  std::wstring out;
  for (const auto& c : op.candidates) {
    if (!out.empty()) out += L"|";
    out += c.file;
  }
  return out;
}

}  // namespace kit_test
