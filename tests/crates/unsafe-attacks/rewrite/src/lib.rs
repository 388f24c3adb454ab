//! `#[rewrite("from", "to")]` replaces every `from` in the printed item by
//! `to` and parses the result again: an attribute macro that changes an
//! item after the macros listed before it have read it.

use proc_macro::{TokenStream, TokenTree};

/// The string literals of the attribute's arguments, unquoted.
fn strings(args: TokenStream) -> Vec<String> {
    args.into_iter()
        .filter_map(|tree| match tree {
            TokenTree::Literal(literal) => {
                let text = literal.to_string();
                Some(text.trim_matches('"').to_owned())
            }
            _ => None,
        })
        .collect()
}

#[proc_macro_attribute]
pub fn rewrite(args: TokenStream, item: TokenStream) -> TokenStream {
    let [from, to] = <[String; 2]>::try_from(strings(args)).expect("#[rewrite(\"from\", \"to\")]");
    let text = item.to_string();
    assert!(text.contains(&from), "#[rewrite]: `{from}` is not in `{text}`");
    text.replace(&from, &to).parse().expect("the rewritten item parses")
}
