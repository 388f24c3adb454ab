//! What Windows hosts need: the compiler found through the `cc` crate,
//! and the command lines of MSVC's `cl.exe` and `clang-cl`. Compiled where
//! `cc` is a dependency: on Windows hosts, and elsewhere with the `cc`
//! feature, which runs this same code with GCC, Clang or clang-cl.

use std::ffi::OsString;
use std::path::Path;
use std::process::Command;

use crate::toolchain::{archiver_from_env_or, var, Profile, Tool, Toolchain};

/// The program, arguments and environment of a command that cc built.
fn tool_of(command: &Command) -> Tool {
    let mut tool = Tool::new(&command.get_program().to_string_lossy());
    let args = command
        .get_args()
        .map(|arg| arg.to_string_lossy().into_owned());
    tool.args.extend(args);
    for (key, value) in command.get_envs() {
        if let Some(value) = value {
            tool.env.push((key.into(), value.into()));
        }
    }
    tool
}

/// Finds the toolchain through cc. It reads `CXX` (also its per-target
/// forms, `CXX_x86_64_pc_windows_msvc` and the like) and `CXXFLAGS`, and
/// on an MSVC host without `CXX` it finds `cl.exe` in the Visual Studio
/// installation with the `INCLUDE`, `LIB` and `PATH` it needs. `Err` holds
/// cc's reason.
pub fn find_cc() -> Result<Toolchain, String> {
    // cc reads these too, and does not ask cargo to watch them.
    let target = var("TARGET").unwrap_or_default();
    for name in ["CXX", "CXXFLAGS", "AR"] {
        println!("cargo:rerun-if-env-changed={name}_{target}");
        println!(
            "cargo:rerun-if-env-changed={name}_{}",
            target.replace('-', "_")
        );
        println!("cargo:rerun-if-env-changed=HOST_{name}");
    }
    println!("cargo:rerun-if-env-changed=VCINSTALLDIR");
    // Only discovery is asked of cc: the flags are ours, the same on every
    // path, so no default flags, warnings or cargo output.
    let found = cc::Build::new()
        .cpp(true)
        .no_default_flags(true)
        .warnings(false)
        .extra_warnings(false)
        .cargo_metadata(false)
        .try_get_compiler()
        .map_err(|e| e.to_string())?;
    let compiler = tool_of(&found.to_command());
    let ar_set = var("AR").is_some_and(|a| !a.trim().is_empty());
    let msvc = found.is_like_msvc();
    let archiver = if !msvc {
        archiver_from_env_or("ar")
    } else if ar_set {
        archiver_from_env_or("lib.exe")
    } else {
        cc::windows_registry::find(&target, "lib.exe")
            .map(|command| tool_of(&command))
            .unwrap_or_else(|| Tool::new("lib.exe"))
    };
    Ok(Toolchain {
        compiler,
        msvc,
        archiver,
        flags_included: true,
    })
}

/// The flags of every MSVC compile, in the order of the GCC-like ones.
pub fn msvc_flags(toolchain: &Toolchain, profile: &Profile, includes: &[&Path]) -> Vec<String> {
    let mut flags: Vec<String> = vec![
        "/nologo".into(),
        "/std:c++20".into(),
        // C++ exceptions with unwinding, `extern "C"` functions taken not
        // to throw: the engine throws and catches inside itself only.
        "/EHsc".into(),
        // The sources are UTF-8 whatever the system's code page is.
        "/utf-8".into(),
    ];
    // The C runtime that rustc links: the DLL one unless `+crt-static`.
    let features = var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default();
    let crt_static = features.split(',').any(|f| f == "crt-static");
    flags.push(if crt_static { "/MT" } else { "/MD" }.into());
    flags.push(
        match profile.opt_level {
            "1" | "s" | "z" => "/O1",
            "2" | "3" => "/O2",
            _ => "/Od",
        }
        .into(),
    );
    if profile.debug_info {
        flags.push("/Z7".into());
    }
    toolchain.push_cxxflags(&mut flags);
    for dir in includes {
        flags.push("/I".into());
        flags.push(dir.display().to_string());
    }
    flags
}

pub fn msvc_compile(command: &mut Command, source: &Path, object: &Path) {
    // `/Tp` names the source as C++ whatever its path looks like: clang-cl
    // off Windows would read `/home/...` as an option.
    let mut input = OsString::from("/Tp");
    input.push(source);
    let mut output = OsString::from("/Fo");
    output.push(object);
    command.arg("/c").arg(input).arg(output);
}

/// Adds the options of `lib.exe` (also `llvm-lib`) to `command` and
/// returns true, unless the archiver is an `ar` (`llvm-ar` writes COFF
/// archives too), which takes its own.
pub fn msvc_archive(toolchain: &Toolchain, command: &mut Command, library: &Path) -> bool {
    let stem = Path::new(&toolchain.archiver.program)
        .file_stem()
        .unwrap_or_default();
    let stem = stem.as_encoded_bytes();
    let is_ar = stem.len() >= 2 && stem[stem.len() - 2..].eq_ignore_ascii_case(b"ar");
    if !toolchain.msvc || is_ar {
        return false;
    }
    let mut out = OsString::from("/OUT:");
    out.push(library);
    command.arg("/NOLOGO").arg(out);
    true
}
