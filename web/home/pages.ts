// The home page, loaded on demand by the router.
export { HomePage } from "./home-page";
