// The bundle's entry. Importing the subsystems first lets their stores come into being with
// what web storage holds, before anything renders.
import "../assets/styles/index.css";
import { bootstrap } from "./bootstrap/bootstrap";

const root = document.getElementById("root");
if (root) bootstrap(root);
