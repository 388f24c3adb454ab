//! The host's C++ compiler and archiver, and the command lines they take.
//! Shared by the build scripts of `tarnvec_derive` and `tarnvec-expand`.
//!
//! Two ways to find the compiler:
//! - with the standard library only (Linux, macOS, the BSDs): `CXX`, which
//!   may name a wrapper such as `ccache g++`, else `clang++` when it is on
//!   the `PATH`, else `c++`; the archiver is `AR`, else `ar`;
//! - through the `cc` crate (always on Windows hosts, elsewhere with the
//!   `cc` feature): it reads the same variables and, when they are unset on
//!   an MSVC host, finds `cl.exe` and `lib.exe` in the Visual Studio
//!   installation the way rustc finds `link.exe`, with the `INCLUDE`, `LIB`
//!   and `PATH` they need, so that cargo works outside a developer prompt.
//!
//! Either way the compiler is then driven by the same code, in GCC's
//! command-line dialect (GCC, Clang, Apple Clang, MinGW-w64) or, for
//! `cl.exe` and `clang-cl`, in MSVC's (`windows.rs`, compiled only where
//! `cc` is, which keeps the script that every Linux and macOS build
//! compiles small).

use std::env;
use std::path::Path;
use std::process::Command;

use crate::compile::Unit;

/// A program with the arguments (and, where cc found it, the environment)
/// it always needs. Text, not `OsString`: these come from environment
/// variables and cargo's paths, and the script stays smaller.
pub struct Tool {
    pub program: String,
    pub args: Vec<String>,
    #[cfg(any(windows, feature = "cc"))]
    pub env: Vec<(std::ffi::OsString, std::ffi::OsString)>,
}

impl Tool {
    pub fn new(program: &str) -> Tool {
        Tool {
            program: program.into(),
            args: Vec::new(),
            #[cfg(any(windows, feature = "cc"))]
            env: Vec::new(),
        }
    }

    pub fn command(&self) -> Command {
        let mut command = Command::new(&self.program);
        command.args(&self.args);
        #[cfg(any(windows, feature = "cc"))]
        for (key, value) in &self.env {
            command.env(key, value);
        }
        command
    }

    /// True when the program's file name contains `word`. (Compared as
    /// bytes: `str::contains` brings a string searcher into every build of
    /// this script.)
    pub fn is_named(&self, word: &str) -> bool {
        let word = word.as_bytes();
        Path::new(&self.program).file_name().is_some_and(|name| {
            name.as_encoded_bytes()
                .windows(word.len())
                .any(|part| part == word)
        })
    }
}

pub struct Toolchain {
    pub compiler: Tool,
    /// `cl.exe` or `clang-cl`, which take MSVC's options.
    #[cfg(any(windows, feature = "cc"))]
    pub msvc: bool,
    pub archiver: Tool,
    /// Whether `CXXFLAGS` are already among the compiler's arguments (`cc`
    /// puts them there).
    pub flags_included: bool,
}

/// The build's optimisation and debug settings, from cargo.
pub struct Profile<'a> {
    /// cargo's `OPT_LEVEL`: "0" to "3", "s" or "z".
    pub opt_level: &'a str,
    pub debug_info: bool,
}

pub fn var(name: &str) -> Option<String> {
    env::var_os(name).map(|v| v.to_string_lossy().into_owned())
}

pub fn target_is(key: &str, value: &str) -> bool {
    var(key).as_deref() == Some(value)
}

/// The variables that choose the toolchain, for `rerun-if-env-changed`.
pub const ENV_VARS: [&str; 4] = ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"];

/// The compiler named by `CXX` (first word) and the words after it.
fn from_cxx_variable() -> Option<Tool> {
    let cxx = var("CXX").filter(|c| !c.trim().is_empty())?;
    let mut words = cxx.split_whitespace();
    let mut tool = Tool::new(words.next().unwrap());
    tool.args.extend(words.map(String::from));
    Some(tool)
}

/// `clang++` when it is on the `PATH` (it compiles the engine's
/// unoptimised code in about two thirds of GCC's time), else `c++`.
/// (Not used on Windows hosts, where cc finds the compiler.)
fn default_compiler() -> Tool {
    let on_path = env::var_os("PATH")
        .is_some_and(|path| env::split_paths(&path).any(|dir| dir.join("clang++").is_file()));
    Tool::new(if on_path { "clang++" } else { "c++" })
}

pub fn archiver_from_env_or(default: &str) -> Tool {
    let ar = var("AR").filter(|a| !a.trim().is_empty());
    Tool::new(ar.as_deref().unwrap_or(default))
}

/// The host's toolchain: found by the `cc` crate on Windows hosts and with
/// the `cc` feature, else with the standard library only.
#[cfg(any(windows, feature = "cc"))]
pub fn find() -> Toolchain {
    crate::windows::find_cc().unwrap_or_else(|e| {
        crate::compile::no_compiler("C++", &format!("was not found by the cc crate ({e})"))
    })
}

#[cfg(not(any(windows, feature = "cc")))]
pub fn find() -> Toolchain {
    find_std()
}

/// Finds the toolchain with the standard library only.
#[cfg_attr(any(windows, feature = "cc"), allow(dead_code))]
pub fn find_std() -> Toolchain {
    Toolchain {
        compiler: from_cxx_variable().unwrap_or_else(default_compiler),
        #[cfg(any(windows, feature = "cc"))]
        msvc: false,
        archiver: archiver_from_env_or("ar"),
        flags_included: false,
    }
}

impl Toolchain {
    /// The flags of every compile: C++20, position-independent code where
    /// the target has such a switch, cargo's optimisation level, then
    /// `CXXFLAGS` (last, so that they can override) and the include
    /// directories.
    pub fn flags(&self, profile: &Profile, includes: &[&Path]) -> Vec<String> {
        #[cfg(any(windows, feature = "cc"))]
        if self.msvc {
            return crate::windows::msvc_flags(self, profile, includes);
        }
        let opt = profile.opt_level;
        let mut flags: Vec<String> = Vec::new();
        flags.push("-std=c++20".into());
        // Code on Windows is always position independent; MinGW's
        // compilers have no use for the switch.
        if !target_is("CARGO_CFG_TARGET_OS", "windows") {
            flags.push("-fPIC".into());
        }
        flags.push(match opt {
            "1" | "2" | "3" | "s" => format!("-O{opt}"),
            "z" if !self.compiler.is_named("clang") => "-Os".into(),
            "z" => "-Oz".into(),
            _ => "-O0".into(),
        });
        if profile.debug_info {
            flags.push("-g".into());
        }
        self.push_cxxflags(&mut flags);
        for dir in includes {
            flags.push("-I".into());
            flags.push(dir.display().to_string());
        }
        flags
    }

    /// `CXXFLAGS`, unless the compiler's arguments hold them already.
    pub fn push_cxxflags(&self, flags: &mut Vec<String>) {
        if !self.flags_included {
            if let Some(extra) = var("CXXFLAGS") {
                flags.extend(extra.split_whitespace().map(String::from));
            }
        }
    }

    /// One compile of `source` into `object`.
    pub fn compile(&self, flags: &[String], source: &Path, object: &Path) -> Command {
        let mut command = self.compiler.command();
        command.args(flags);
        #[cfg(any(windows, feature = "cc"))]
        if self.msvc {
            crate::windows::msvc_compile(&mut command, source, object);
            return command;
        }
        command.arg("-c").arg(source).arg("-o").arg(object);
        command
    }

    pub fn object_extension(&self) -> &'static str {
        #[cfg(any(windows, feature = "cc"))]
        if self.msvc {
            return "obj";
        }
        "o"
    }

    /// The command that archives `objects` into `library` (which must not
    /// exist yet).
    pub fn archive(&self, library: &Path, objects: &[Unit]) -> Command {
        let mut command = self.archiver.command();
        #[cfg(any(windows, feature = "cc"))]
        let msvc = crate::windows::msvc_archive(self, &mut command, library);
        #[cfg(not(any(windows, feature = "cc")))]
        let msvc = false;
        if !msvc {
            command.arg("crs").arg(library);
        }
        for unit in objects {
            command.arg(&unit.object);
        }
        command
    }
}

/// The C++ standard library to link: `CXXSTDLIB` when set (empty for
/// none), else nothing for MSVC (its objects name their runtime
/// themselves), libc++ where it is the system's, libstdc++ elsewhere
/// (Linux, MinGW-w64).
pub fn cxx_stdlib() -> Option<String> {
    let stdlib = var("CXXSTDLIB").unwrap_or_else(|| {
        let os = var("CARGO_CFG_TARGET_OS").unwrap_or_default();
        if target_is("CARGO_CFG_TARGET_ENV", "msvc") {
            String::new()
        } else if ["macos", "ios", "freebsd", "openbsd"].contains(&os.as_str()) {
            "c++".into()
        } else {
            "stdc++".into()
        }
    });
    (!stdlib.is_empty()).then_some(stdlib)
}
