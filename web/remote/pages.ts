// The remote's page, loaded on demand by the router only.
export { RemotePage } from "./pairing/remote-page";
