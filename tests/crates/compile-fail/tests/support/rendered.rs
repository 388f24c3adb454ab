//! The compiler's rendered diagnostics, made independent of the machine: the
//! case file, the runtime and the standard library are named by placeholders,
//! and the line numbers of files other than the case (which change whenever
//! those files do) are written as `LL`.

/// Where the paths that a snapshot must not contain live on this machine.
pub struct Places<'a> {
    /// The case file as given to the compiler, and the name it gets.
    pub case_path: &'a str,
    pub case_name: &'a str,
    /// The repository's top directory, written as `$TARNVEC`.
    pub repo_root: &'a str,
}

pub fn normalize(rendered: &str, places: &Places) -> String {
    let mut out = String::new();
    // Whether the snippet lines that follow belong to a file other than the case.
    let mut foreign = false;
    for line in rendered.lines() {
        let line = line
            .replace(places.case_path, &format!("$DIR/{}", places.case_name))
            .replace(places.repo_root, "$TARNVEC");
        let line = standard_library(&line);
        if let Some(location) = location_of(&line) {
            foreign = !location.starts_with("$DIR/");
            if foreign {
                out.push_str(&hide_position(&line, location));
                out.push('\n');
                continue;
            }
        }
        if foreign {
            out.push_str(&hide_gutter_number(&line));
        } else {
            out.push_str(line.trim_end());
        }
        out.push('\n');
    }
    out
}

/// The path of a `--> path:line:col` or `::: path:line:col` line.
fn location_of(line: &str) -> Option<&str> {
    let trimmed = line.trim_start();
    trimmed
        .strip_prefix("--> ")
        .or_else(|| trimmed.strip_prefix("::: "))
}

/// The standard library's sources appear under `/rustc/<commit>/` or under
/// the toolchain's `lib/rustlib/src/rust/`; both become `$RUST/`.
fn standard_library(line: &str) -> String {
    let mut line = line.to_owned();
    if let Some(start) = line.find("/rustc/") {
        let rest = &line[start + "/rustc/".len()..];
        if let Some(slash) = rest.find('/') {
            if rest[..slash].chars().all(|c| c.is_ascii_hexdigit()) {
                line.replace_range(start..start + "/rustc/".len() + slash, "$RUST");
            }
        }
    }
    if let Some(end) = line.find("/lib/rustlib/src/rust/") {
        let start = line[..end].rfind(char::is_whitespace).map_or(0, |i| i + 1);
        line.replace_range(start..end + "/lib/rustlib/src/rust".len(), "$RUST");
    }
    line
}

fn hide_position(line: &str, location: &str) -> String {
    let prefix = &line[..line.len() - location.len()];
    let mut parts = location.rsplitn(3, ':');
    let (column, row, path) = (parts.next(), parts.next(), parts.next());
    match (column, row, path) {
        (Some(c), Some(r), Some(path))
            if c.chars().all(|ch| ch.is_ascii_digit())
                && r.chars().all(|ch| ch.is_ascii_digit()) =>
        {
            format!("{prefix}{path}:LL:CC")
        }
        _ => line.to_owned(),
    }
}

/// `123 |     code` becomes `LL |     code`.
fn hide_gutter_number(line: &str) -> String {
    let trimmed = line.trim_start();
    let digits = trimmed.chars().take_while(char::is_ascii_digit).count();
    if digits > 0 && trimmed[digits..].trim_start().starts_with('|') {
        format!("LL{}", trimmed[digits..].trim_end())
    } else {
        line.trim_end().to_owned()
    }
}
