/*
 * Answers queries about the registered builtins with gxArray values. CollectBuiltinInfos supplies
 * the records, and one table of name and converter pairs drives both the lookup of a single
 * attribute and the struct that holds them all, so both use the same names. The entry points at
 * the end check the argument counts before they touch an input or output slot, then hand over one
 * result. Finished results are held by owning pointers until a raw output slot takes them.
 */
#include <algorithm>
#include <array>

#include "builtin/BuiltinInfo.hpp"
#include "builtin/text_arguments.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/builtin_info.hpp"
#include "g_dispatcher2/messages.hpp"

namespace g_dispatcher::builtin {
namespace {

using matrix::unique_gxarray_ptr;
using velmar::core::except::Exception;

gxArray_tag* ToArray(int number) { return gxCreateInt32Scalar(number); }
// A null text becomes an empty string array, so an attribute without a text still yields a value.
gxArray_tag* ToArray(char const* text) { return gxCreateString(text ? text : ""); }
gxArray_tag* ToArray(char16_t const* text) { return gxCreateString(text ? text : u""); }
gxArray_tag* ToArray(std::u16string const* text) { return gxCreateString(*text); }

// Taking the member pointer as a template argument makes each instantiation a plain function that
// fits the table's function pointer. The field's type picks the ToArray overload, so a field of a
// new type needs an overload as well.
template <auto attribute>
unique_gxarray_ptr Convert(BuiltinAttributes const& attributes) {
    return matrix::from_gantro(ToArray(attributes.*attribute));
}

struct Property {
    char const* name;
    unique_gxarray_ptr (*convert)(BuiltinAttributes const&);
};

/// In the order of the struct's fields.
constexpr Property BuiltinPropertyMap[] = {
    {"builtin_type", Convert<&BuiltinAttributes::builtin_type>},
    {"module", Convert<&BuiltinAttributes::module>},
    {"component", Convert<&BuiltinAttributes::component>},
    {"toolbox_loc", Convert<&BuiltinAttributes::toolbox_loc>},
    {"class_type", Convert<&BuiltinAttributes::class_type>},
    {"nargin", Convert<&BuiltinAttributes::nargin>},
    {"nargout", Convert<&BuiltinAttributes::nargout>},
};

unique_gxarray_ptr AllProperties(BuiltinAttributes const& attributes) {
    std::array<char const*, std::size(BuiltinPropertyMap)> fields;
    std::transform(std::begin(BuiltinPropertyMap), std::end(BuiltinPropertyMap), fields.begin(),
                   [](Property const& property) { return property.name; });
    auto record = matrix::from_gantro(gxCreateStructMatrix(1, 1, fields));
    // The fields were created in table order, so counting along the same table puts each value
    // under its own name: the first entry goes to field 0.
    int field = 0;
    for (Property const& property : BuiltinPropertyMap) {
        gxSetFieldByNumber(record.get(), 0, field++, property.convert(attributes).release());
    }
    return record;
}

/// The empty property stands for all of them.
unique_gxarray_ptr GetBuiltinProperty(std::string const& builtinName, std::string const& property) {
    // To the collection an empty name would mean every builtin.
    auto const infos = builtinName.empty()
                           ? std::vector<BuiltinInfo>()
                           : CollectBuiltinInfos(Gdispatcher::getDispatcher(), builtinName);
    // Both an empty name and an unknown one arrive here with no records, so front() below has an
    // element to read.
    if (infos.empty()) throw Exception(GANTRO::dispatcher::CannotFindBuiltinFunction(builtinName));

    // When several records match the name, the first one answers for all.
    BuiltinAttributes const& attributes = infos.front().attributes;
    if (property.empty()) return AllProperties(attributes);
    for (Property const& known : BuiltinPropertyMap) {
        if (property == known.name) return known.convert(attributes);
    }
    throw Exception(GANTRO::dispatcher::undefinedArgument(property));
}

}  // namespace

unique_gxarray_ptr GetBuiltinInfosArray(Gdispatcher const* dispatcher) {
    constexpr char const* kFields[] = {"name", "attributes"};
    std::vector<BuiltinInfo> const infos = CollectBuiltinInfos(dispatcher, "");
    auto row = matrix::from_gantro(gxCreateStructMatrix(1, infos.size(), kFields));
    for (std::size_t i = 0; i < infos.size(); ++i) {
        gxSetFieldByNumber(row.get(), i, 0, ToArray(infos[i].name));
        gxSetFieldByNumber(row.get(), i, 1, AllProperties(infos[i].attributes).release());
    }
    return row;
}

std::unordered_set<std::string> GetBuiltinClassNames(Gdispatcher const* dispatcher) {
    // A set, because a class listed in both tables must appear once.
    std::unordered_set<std::string> names;
    for (auto const& entry : dispatcher->class_modules) names.insert(entry.first);
    for (auto const& entry : dispatcher->loaded_class_modules) names.insert(entry.first);
    return names;
}

void GetBuiltinInfos(int nout, gxArray_tag** outs, int nin, gxArray_tag const** /*ins*/) {
    gdCheckArity(nout, 1, nin, 0, 0);
    outs[0] = GetBuiltinInfosArray(Gdispatcher::getDispatcher()).release();
}

void getProperty(int nout, unique_gxarray_ptr* outs, int nin, gxArray_tag const* const* ins) {
    gdCheckArity(nout, 1, nin, 2, 2);
    std::string const name = gdGetStringArgumentAsString(ins[0], true);
    // An empty second argument yields the whole struct, just as getProperties does.
    outs[0] = GetBuiltinProperty(name, gdGetStringArgumentAsString(ins[1], true));
}

void getProperties(int nout, unique_gxarray_ptr* outs, int nin, gxArray_tag const* const* ins) {
    gdCheckArity(nout, 1, nin, 1, 1);
    outs[0] = GetBuiltinProperty(gdGetStringArgumentAsString(ins[0], true), "");
}

}  // namespace g_dispatcher::builtin
