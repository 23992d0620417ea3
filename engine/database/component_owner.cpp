#include "engine/database/component_owner.h"

#include <algorithm>

namespace engine {

TOwnedComponent::~TOwnedComponent() {
  if (owner_ != nullptr) owner_->Remove(*this);
}

void TOwnedComponent::SetOwner(TComponentOwner* owner) {
  if (owner == owner_) return;
  if (owner_ != nullptr) owner_->Remove(*this);
  owner_ = nullptr;
  if (owner != nullptr) owner->Insert(*this);
}

const std::string& TOwnedComponent::OwnedSessionName() const {
  static const std::string none;
  return none;
}

TComponentOwner::~TComponentOwner() {
  for (TOwnedComponent* c : components_) c->owner_ = nullptr;
}

// The component is placed before the others hear of it, so a handler that
// raises leaves it placed, as the owner's list says.
void TComponentOwner::Insert(TOwnedComponent& component) {
  components_.push_back(&component);
  component.owner_ = this;
  const std::vector<TOwnedComponent*> others = components_;
  for (TOwnedComponent* c : others)
    if (c != &component) c->Notification(component);
}

void TComponentOwner::Remove(TOwnedComponent& component) {
  components_.erase(std::remove(components_.begin(), components_.end(), &component), components_.end());
  component.owner_ = nullptr;
}

}  // namespace engine
