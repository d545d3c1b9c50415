#include "builtin/thread_pool.hpp"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "dispatcher/lookup_errors.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/diagnostics/logger.hpp"
#include "platform/settings/switches.hpp"
#include "platform/usage/usage_data.hpp"

namespace {

namespace constraints = GANTRO::gtasks::constraints;
namespace xml = boost::property_tree::xml_parser;
using boost::property_tree::ptree;
using velmar::core::except::Exception;
using velmar::core::log::Level;

constexpr char kBuiltinsFile[] = "/test/tools/gantro/gtasks/GTBuiltins.xml";
constexpr char kLibrariesFile[] = "/toolbox/local/GTLibraries.xml";
constexpr char kLibraryListKey[] = "TasksProto.libraryWhitelist";

constexpr Level kLogRefusals = 0x100;
constexpr Level kOnlyRecordRefusals = ~Level{0x7FFF};

using NameList = std::unordered_set<std::string>;

struct ThreadPoolLists {
    NameList whitelist;
    NameList blacklist;
    NameList libraryWhitelist;
};

ptree ReadListFile(std::string const& path) {
    ptree file;
    xml::read_xml(path, file, xml::no_comments);
    return file;
}

NameList ListAt(ptree const& file, char const* key) {
    NameList names;
    for (auto const& entry : file.get_child(key)) names.insert(entry.second.data());
    return names;
}

ThreadPoolLists ReadThreadPoolLists() {
    ThreadPoolLists lists;
    try {
        NameList more_libraries;
        if (std::string const path = qkGantroRoot() + kBuiltinsFile;
            std::filesystem::exists(path)) {
            ptree const file = ReadListFile(path);
            lists.whitelist = ListAt(file, "TasksProto.whitelist");
            lists.blacklist = ListAt(file, "TasksProto.blacklist");
            more_libraries = ListAt(file, kLibraryListKey);
        }
        lists.libraryWhitelist =
            ListAt(ReadListFile(qkGantroRoot() + kLibrariesFile), kLibraryListKey);
        lists.libraryWhitelist.merge(more_libraries);
    } catch (boost::property_tree::ptree_error const&) {
        // Safe to pass over: the library list is filled last, so a broken file admits no library.
    }
    return lists;
}

ThreadPoolLists const& GetThreadPoolLists() {
    static ThreadPoolLists const lists = ReadThreadPoolLists();
    return lists;
}

ruvo::RuvoResponse RecordRefusal(std::string const& name, char const* type) {
    ruvo::RuvoRequest request;
    request.setEventKey("GN_THREADEDTASKS_UNSUPPORTED");
    request.setProduct("GN");
    request.setAppComponent("GN_THREADEDTASKS");
    ruvo::RuvoData data;
    data.setKeyValue("name", name);
    data.setKeyValue("type", type);
    data.setKeyValue("caller", "");
    return ruvo::logRuvoData(request, data, ruvo::RuvoOption());
}

}  // namespace

bool IsBuiltinAdmitted(char const* name, bool suitable) {
    ThreadPoolLists const& lists = GetThreadPoolLists();
    return (suitable || lists.whitelist.contains(name)) && !lists.blacklist.contains(name);
}

void RefuseBuiltin(char const* name) {
    RecordRefusal(name, "function");
    throw Exception(constraints::DisallowedBuiltin(name), kDisallowedBuiltinId);
}

void AdmitLibrary(char const* module_name) {
    static velmar::core::log::Logger const logger("gtasks::constraints::NonConcurrentLibrary");
    if (!qkIsTasksMode()) return;
    if (module_name && GetThreadPoolLists().libraryWhitelist.contains(module_name)) return;

    std::string const name = module_name ? module_name : "";
    ruvo::RuvoResponse const response = RecordRefusal(name, "library");
    if (!logger.enabled(kOnlyRecordRefusals)) {
        throw Exception(constraints::NonConcurrentLibrary(name), kNonConcurrentLibraryId);
    }
    if (logger.enabled(kLogRefusals)) {
        logger.write(kLogRefusals, "Library not on whitelist: " + name);
        logger.write(kLogRefusals, "RUVO Logging Status: " + response.getStatusString());
    }
}
