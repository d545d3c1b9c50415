// Everything that code outside a component can see.
#pragma once

#include <memory>

#include "platform/components/components.hpp"

namespace Brennvik::searchspace {

class BVG_EXPORT ISearchSpace {
public:
    virtual ~ISearchSpace() = default;
    /// Visits the plain search path and, when that gave nothing, the public folders of every
    /// enabled component.
    virtual void Visit(GantroComponents::ISearchableComponentVisitor& visitor) const = 0;
};

class BVG_EXPORT ISearchSpaceController {
public:
    virtual ~ISearchSpaceController() = default;
    /// Sets the working folder, and says so when another component claims the new one.
    virtual void SetCurrentFolder(velmar::storage::vfs::AbsoluteIRI const& folder) = 0;
};

/// Both views of one search space; the path manager owns it.
class BVG_EXPORT SearchSpace : public ISearchSpace, public ISearchSpaceController {};

BVG_EXPORT std::unique_ptr<SearchSpace> CreateSearchSpace(
    boost::shared_ptr<velmar::msg_svc::eventmgr::EventMgr> events,
    std::shared_ptr<GantroComponents::IComponentRegistry> registry,
    std::shared_ptr<GantroComponents::ISearchableComponentFactory> components);

/// Those of the active context's path manager.
BVG_EXPORT ISearchSpace const& GetCurrentSearchSpace();
BVG_EXPORT ISearchSpaceController& GetCurrentSearchSpaceController();

}  // namespace Brennvik::searchspace
