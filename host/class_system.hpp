#pragma once

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/special_folders.hpp"
#include "platform/events/event_manager.hpp"
#include "platform/interfaces/object_system.hpp"

namespace host {

/// Classes and packages as folders: "@C" holds the methods of C, "+p" the functions called "p.f".
///
/// A class is fundamental, or a manifest names it, or it has a folder on the path. Its index never
/// changes, even while it is off the path. There is no inheritance. The class system serves one
/// dispatcher at a time, on that dispatcher's thread, and must outlive it.
class BVG_EXPORT ClassSystem : public IGObjectSystem {
public:
    ClassSystem();

    /// The index that a class has whenever it exists. Asking does not make it exist.
    int reserve_index(std::string const& class_name);
    /// The interned paths of all the files of the package function "p.f", in path order.
    std::vector<char16_t const*> package_files(std::string_view name);

    void AttachDispatcher(Gdispatcher* dispatcher) override;
    void DetachDispatcher() override;

    /// While the dispatcher reads the manifests, this defines the class that it is asked about.
    int GetTypeIndex(char const* class_name) override;
    int FindClassIndex(char const* class_name) override;
    char const* GetClassName(int typeidx) const override;
    bool IsClassType(int typeidx) const override;
    /// The class of the first object among the arguments, else that of the first argument.
    int GetDominantType(int count, gxArray_tag const* const* arguments, int flags,
                        IGantroFunctionTable const& table) const override;
    int GetDominantTypeFromClassIds(int count, int const* class_ids, int flags,
                                    IGantroFunctionTable const& table) const override;

    /// For want of an exact method this answers one of another letter case, for the dispatcher to
    /// report. The other method queries do not.
    Gfh_GANTRO_fn* FindMethod(int funcidx, GArgumentTypeIndexes const& types,
                              ErrorRaiser& raiser) override;
    Gfh_GANTRO_fn* FindMethodByName(std::u16string const& name, GArgumentTypeIndexes const& types,
                                    ErrorRaiser& raiser) override;
    Gfh_GANTRO_fn* FindBuiltinMethod(int funcidx, int count, gxArray_tag** arguments,
                                     ErrorRaiser& raiser) override;
    void AppendMethodsForArgumentTypes(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                                       GArgumentTypeIndexes const& types) override;
    void NoteMethod(int typeidx, int funcidx) override;
    void ForgetMethod(int typeidx, int funcidx) override;

    /// The redirect handle of a package function, or of the constructor of a class in a package.
    Gfh_GANTRO_fn* FindFunctionForFuncidx(int funcidx) override;
    void GetFunctionProducers(int funcidx, std::vector<FunctionProducer>& producers) override;
    bool RecognizesName(char const* full_name, FindStaticMethod static_methods) override;
    /// The same handles, from the folders of a component. B and C answer nothing.
    Gfh_GANTRO_fn* FindContextFunctionA(std::u16string const& name,
                                        LookupContext const& context) override;
    Gfh_GANTRO_fn* FindContextFunctionB(std::u16string const& name,
                                        LookupContext const& context) override;
    Gfh_GANTRO_fn* FindContextFunctionC(std::u16string const& name,
                                        LookupContext const& context) override;

    void AddBuiltinMethod(Gfh_GANTRO_fn* method) override;
    void SetInheritable(int funcidx) override;
    void CallBuiltin(char const* name, int nout, gxArray_tag** outs, int nin,
                     gxArray_tag** ins) override;

    void ClearOpaqueLoadModules() override;
    /// Clears the file of a package function, or the files of a class.
    void ClearClass(char const* name) override;

private:
    struct Class {
        std::string name;
        bool builtin = false;  ///< exists whatever the path holds
    };

    /// Those of the current path. The dispatcher hears of a change first and asks at once, so every
    /// query checks that they are up to date.
    SpecialFolders const& folders();
    void follow_path();
    int define_builtin_class(char const* name);

    Gfh_GANTRO_fn* exact_method(int funcidx, int typeidx);
    Gfh_GANTRO_fn* file_method(int funcidx, int typeidx, bool exact_case);
    Gfh_GANTRO_fn* builtin_method(int funcidx, int typeidx) const;

    char16_t const* package_file(SpecialFolders const& folders, std::string_view name,
                                 bool exact_case) const;
    char16_t const* answer_for(int funcidx);
    Gfh_GANTRO_fn* redirect_to(char16_t const* file, std::string_view name);

    Gdispatcher* dispatcher_ = nullptr;
    std::deque<Class> classes_;  // by index; a deque, so that the names never move
    std::unordered_map<std::string, int> indices_;
    // By function and class. A handle leaves when it is deleted.
    std::map<std::pair<int, int>, std::vector<Gfh_GANTRO_fn*>> builtin_methods_;

    Brennvik::PathManagement::PathPtr path_;  // what `folders_` was made from
    SpecialFolders folders_;
    std::vector<velmar::msg_svc::eventmgr::ScopedConnection> subscriptions_;

    std::unordered_map<char16_t const*, Gfh_GANTRO_fn*> redirects_;  // by file
    std::unordered_map<int, char16_t const*> answers_;  // the files that the dispatcher may cache
};

}  // namespace host
