// The dictation's heavy pages, loaded on demand by the router only.
export { RemotePage } from "./remote/pairing/remote-page";
