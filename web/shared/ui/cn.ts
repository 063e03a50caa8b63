import { clsx, type ClassValue } from "clsx";
import { extendTailwindMerge } from "tailwind-merge";

// The phi scale is ours: tailwind-merge must know its steps, or "text-phi-2" would pass for a
// text colour and "px-phi-3" would not replace "px-4".
const mergeClasses = extendTailwindMerge({
  extend: {
    theme: {
      text: ["phi-1", "phi-2", "phi-3", "phi-4", "phi-5", "phi-6", "phi-7"],
      spacing: ["phi-1", "phi-2", "phi-3", "phi-4", "phi-5", "phi-6"],
      radius: ["phi-sm", "phi", "phi-md", "phi-lg"],
      leading: ["phi-tight"],
    },
  },
});

/** Joins class names (clsx) and keeps only the last of conflicting utilities. */
export function cn(...inputs: ClassValue[]): string {
  return mergeClasses(clsx(inputs));
}
