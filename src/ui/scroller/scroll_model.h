// ScrollModel: one entry of a scroller's list, an opaque shared model that
// the item views read back with its own type:
//
//   scroller->AddItem(std::make_shared<RowModel>(...));
//   void CarouselRow::SetModel(const ui::ScrollModel& model, int index) {
//     rowModel = model.As<RowModel>();  // null when the entry is not a RowModel
//   }
#pragma once

#include <memory>
#include <typeinfo>

namespace kx::ui {

class ScrollModel {
 public:
  ScrollModel() = default;
  template <class T>
  ScrollModel(std::shared_ptr<T> value)  // NOLINT: implicit on purpose
      : value_(std::move(value)), type_(value_ ? &typeid(T) : nullptr) {}

  // The model when it was stored as a T (exactly), else null.
  template <class T>
  std::shared_ptr<T> As() const {
    if (!type_ || *type_ != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>(value_);
  }
  const void* get() const { return value_.get(); }
  explicit operator bool() const { return value_ != nullptr; }
  // The same model object.
  bool operator==(const ScrollModel& other) const { return value_ == other.value_; }

 private:
  std::shared_ptr<void> value_;
  const std::type_info* type_ = nullptr;
};

}  // namespace kx::ui
