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
//! Either way the compiler is then driven by the same code, in one of two
//! command-line dialects: GCC's (GCC, Clang, Apple Clang, MinGW-w64) or
//! MSVC's (`cl.exe`, `clang-cl`).

use std::env;
use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::Command;

#[derive(Clone, Copy, PartialEq, Eq)]
pub enum Dialect {
    Gnu,
    Msvc,
}

/// A program with the arguments and environment it always needs.
pub struct Tool {
    pub program: PathBuf,
    pub args: Vec<OsString>,
    pub env: Vec<(OsString, OsString)>,
}

impl Tool {
    fn new(program: impl Into<PathBuf>) -> Tool {
        Tool {
            program: program.into(),
            args: Vec::new(),
            env: Vec::new(),
        }
    }

    pub fn command(&self) -> Command {
        let mut command = Command::new(&self.program);
        command.args(&self.args);
        command.envs(self.env.iter().map(|(k, v)| (k, v)));
        command
    }

    /// The program as the user would write it in `CXX`, for messages.
    pub fn display(&self) -> String {
        self.program.display().to_string()
    }

    /// True when the program's file name contains `word`.
    pub fn is_named(&self, word: &str) -> bool {
        self.program
            .file_name()
            .is_some_and(|name| name.to_string_lossy().contains(word))
    }
}

pub struct Toolchain {
    pub compiler: Tool,
    pub dialect: Dialect,
    archiver: Tool,
    /// Whether `CXXFLAGS` are already among the compiler's arguments (`cc`
    /// puts them there).
    flags_included: bool,
}

/// The build's optimisation and debug settings, from cargo.
pub struct Profile {
    /// cargo's `OPT_LEVEL`: "0" to "3", "s" or "z".
    pub opt_level: String,
    pub debug_info: bool,
}

fn var(name: &str) -> Option<String> {
    env::var_os(name).map(|v| v.to_string_lossy().into_owned())
}

fn target_is(key: &str, value: &str) -> bool {
    var(key).as_deref() == Some(value)
}

/// The variables that choose the toolchain, for `rerun-if-env-changed`.
pub const ENV_VARS: [&str; 4] = ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"];

/// The compiler named by `CXX` (first word) and the words after it.
fn from_cxx_variable() -> Option<Tool> {
    let cxx = var("CXX").filter(|c| !c.trim().is_empty())?;
    let mut words = cxx.split_whitespace();
    let mut tool = Tool::new(words.next().unwrap());
    tool.args.extend(words.map(OsString::from));
    Some(tool)
}

/// `clang++` when it is on the `PATH` (it compiles the engine's
/// unoptimised code in about two thirds of GCC's time), else `c++`.
fn default_compiler() -> Tool {
    let clang = format!("clang++{}", env::consts::EXE_SUFFIX);
    let on_path = env::var_os("PATH")
        .is_some_and(|path| env::split_paths(&path).any(|dir| dir.join(&clang).is_file()));
    Tool::new(if on_path { "clang++" } else { "c++" })
}

fn dialect_by_name(compiler: &Tool) -> Dialect {
    let stem = compiler
        .program
        .file_stem()
        .map(|s| s.to_string_lossy().to_lowercase());
    if compiler.is_named("clang-cl") || stem.as_deref() == Some("cl") {
        Dialect::Msvc
    } else {
        Dialect::Gnu
    }
}

fn archiver_from_env_or(default: &str) -> Tool {
    Tool::new(
        var("AR")
            .filter(|a| !a.trim().is_empty())
            .unwrap_or_else(|| default.into()),
    )
}

/// Finds the toolchain with the standard library only.
#[cfg_attr(any(windows, feature = "cc"), allow(dead_code))]
pub fn find_std() -> Toolchain {
    let compiler = from_cxx_variable().unwrap_or_else(default_compiler);
    let dialect = dialect_by_name(&compiler);
    let archiver = archiver_from_env_or(if dialect == Dialect::Msvc {
        "lib.exe"
    } else {
        "ar"
    });
    Toolchain {
        compiler,
        dialect,
        archiver,
        flags_included: false,
    }
}

/// Finds the toolchain through the `cc` crate. `Err` holds cc's reason,
/// for the message that asks for a compiler.
#[cfg(any(windows, feature = "cc"))]
pub fn find_cc() -> Result<Toolchain, String> {
    // Only discovery is asked of cc: the flags are this module's, the same
    // on every path, so no default flags, warnings or cargo output.
    let found = cc::Build::new()
        .cpp(true)
        .no_default_flags(true)
        .warnings(false)
        .extra_warnings(false)
        .cargo_metadata(false)
        .try_get_compiler()
        .map_err(|e| e.to_string())?;
    let command = found.to_command();
    let mut compiler = Tool::new(command.get_program());
    compiler.args.extend(command.get_args().map(OsString::from));
    for (key, value) in command.get_envs() {
        if let Some(value) = value {
            compiler.env.push((key.into(), value.into()));
        }
    }
    let dialect = if found.is_like_msvc() {
        Dialect::Msvc
    } else {
        Dialect::Gnu
    };
    let archiver = match dialect {
        Dialect::Gnu => archiver_from_env_or("ar"),
        Dialect::Msvc if var("AR").is_some_and(|a| !a.trim().is_empty()) => {
            archiver_from_env_or("lib.exe")
        }
        Dialect::Msvc => {
            let target = var("TARGET").unwrap_or_default();
            match cc::windows_registry::find(&target, "lib.exe") {
                Some(command) => {
                    let mut tool = Tool::new(command.get_program());
                    for (key, value) in command.get_envs() {
                        if let Some(value) = value {
                            tool.env.push((key.into(), value.into()));
                        }
                    }
                    tool
                }
                None => Tool::new("lib.exe"),
            }
        }
    };
    Ok(Toolchain {
        compiler,
        dialect,
        archiver,
        flags_included: true,
    })
}

impl Toolchain {
    /// The flags of every compile: C++20, the exceptions the engine throws
    /// and catches inside itself, position-independent code where the
    /// target has such a switch, cargo's optimisation level, then
    /// `CXXFLAGS` (last, so that they can override) and the include
    /// directories.
    pub fn flags(&self, profile: &Profile, includes: &[&Path]) -> Vec<OsString> {
        let opt = profile.opt_level.as_str();
        let mut flags: Vec<String> = Vec::new();
        match self.dialect {
            Dialect::Gnu => {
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
            }
            Dialect::Msvc => {
                flags.push("/nologo".into());
                flags.push("/std:c++20".into());
                // C++ exceptions with unwinding; `extern "C"` functions do
                // not throw, which holds for the engine's C boundary.
                flags.push("/EHsc".into());
                // Sources are UTF-8 whatever the system's code page is.
                flags.push("/utf-8".into());
                // The C runtime rustc links: the DLL one unless
                // `+crt-static`.
                let features = var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default();
                let crt_static = features.split(',').any(|f| f == "crt-static");
                flags.push(if crt_static { "/MT" } else { "/MD" }.into());
                flags.push(
                    match opt {
                        "1" | "s" | "z" => "/O1",
                        "2" | "3" => "/O2",
                        _ => "/Od",
                    }
                    .into(),
                );
                if profile.debug_info {
                    flags.push("/Z7".into());
                }
            }
        }
        if !self.flags_included {
            if let Some(extra) = var("CXXFLAGS") {
                flags.extend(extra.split_whitespace().map(String::from));
            }
        }
        let include = if self.dialect == Dialect::Msvc {
            "/I"
        } else {
            "-I"
        };
        for dir in includes {
            flags.push(include.into());
            flags.push(dir.display().to_string());
        }
        flags.into_iter().map(OsString::from).collect()
    }

    /// One compile of `source` into `object`.
    pub fn compile(&self, flags: &[OsString], source: &Path, object: &Path) -> Command {
        let mut command = self.compiler.command();
        command.args(flags);
        match self.dialect {
            Dialect::Gnu => {
                command.arg("-c").arg(source).arg("-o").arg(object);
            }
            Dialect::Msvc => {
                // `/Tp` names the source as C++ whatever its path looks
                // like: clang-cl off Windows would read `/home/...` as an
                // option.
                let mut input = OsString::from("/Tp");
                input.push(source);
                let mut out = OsString::from("/Fo");
                out.push(object);
                command.arg("/c").arg(input).arg(out);
            }
        }
        command
    }

    pub fn object_extension(&self) -> &'static str {
        match self.dialect {
            Dialect::Gnu => "o",
            Dialect::Msvc => "obj",
        }
    }

    /// The command that archives `objects` into `library` (which must not
    /// exist yet).
    pub fn archive(&self, library: &Path, objects: &[PathBuf]) -> Command {
        let mut command = self.archiver.command();
        // `lib.exe` and `llvm-lib` take MSVC's options; any `ar` (also
        // `llvm-ar`, which writes COFF archives too) takes its own.
        let stem = self
            .archiver
            .program
            .file_stem()
            .map(|s| s.to_string_lossy().to_lowercase());
        let is_ar = stem.is_some_and(|s| s.ends_with("ar"));
        if self.dialect == Dialect::Msvc && !is_ar {
            let mut out = OsString::from("/OUT:");
            out.push(library);
            command.arg("/NOLOGO").arg(out);
        } else {
            command.arg("crs").arg(library);
        }
        command.args(objects);
        command
    }

    pub fn archiver_name(&self) -> String {
        self.archiver.display()
    }
}

/// The file name rustc looks for under `rustc-link-lib=static=NAME`.
pub fn static_library_file(name: &str) -> String {
    if target_is("CARGO_CFG_TARGET_ENV", "msvc") {
        format!("{name}.lib")
    } else {
        format!("lib{name}.a")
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
