import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: {
    // The engines we ship on: current WebKitGTK and the browsers of the web edition.
    target: ["es2022", "safari16", "chrome120", "firefox120"],
    outDir: "dist",
    emptyOutDir: true,
  },
});
