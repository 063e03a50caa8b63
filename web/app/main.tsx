// The page's entry: the stylesheet and the choice of the window's view, nothing else, so that
// a floating window never evaluates the main window's code.
import "../assets/styles/index.css";
import { startView } from "./bootstrap/start-view";

const root = document.getElementById("root");
if (root) void startView(root);
