//! `#[identity]` hands the item back unchanged.
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn identity(_attr: TokenStream, item: TokenStream) -> TokenStream {
    item
}
