// The form or data module that owns engine components: the sessions,
// database components and datasets placed on it, in the order they were
// placed. Automatic session names (session.h) work within one owner, and a
// dataset looks for its database among its owner's components first.
//
// A component joins with SetOwner and leaves with SetOwner(nullptr) or its
// destruction; an owner that goes first leaves its components without one.
// On every insertion the components already there hear of the new one
// (Notification), as a session with an automatic name hands it its name.
#pragma once

#include <string>
#include <vector>

namespace engine {

class TComponentOwner;

class TOwnedComponent {
 public:
  TOwnedComponent() = default;
  virtual ~TOwnedComponent();
  TOwnedComponent(const TOwnedComponent&) = delete;
  TOwnedComponent& operator=(const TOwnedComponent&) = delete;

  TComponentOwner* Owner() const { return owner_; }
  void SetOwner(TComponentOwner* owner);

  // A component that names its session: databases and datasets.
  virtual bool NamesSession() const { return false; }
  virtual const std::string& OwnedSessionName() const;
  virtual void SetOwnedSessionName(const std::string& /*name*/) {}
  // Another component was placed on the owner.
  virtual void Notification(TOwnedComponent& /*inserted*/) {}

 private:
  friend class TComponentOwner;
  TComponentOwner* owner_ = nullptr;
};

class TComponentOwner {
 public:
  TComponentOwner() = default;
  ~TComponentOwner();
  TComponentOwner(const TComponentOwner&) = delete;
  TComponentOwner& operator=(const TComponentOwner&) = delete;

  const std::vector<TOwnedComponent*>& Components() const { return components_; }

 private:
  friend class TOwnedComponent;
  void Insert(TOwnedComponent& component);
  void Remove(TOwnedComponent& component);

  std::vector<TOwnedComponent*> components_;
};

}  // namespace engine
