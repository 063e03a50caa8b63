/** Other triggers typed as one text: commas, semicolons and new lines all separate. */
export function parseAliases(text: string): string[] {
  return text
    .split(/[,;\n]/)
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

/** A trigger as compared with the others: trimmed, without case. */
export function triggerKey(name: string): string {
  return name.trim().toLowerCase();
}

/** What the form refuses of a trigger, given the other shortcuts' keys. */
export function triggerError(
  name: string,
  existingNames: ReadonlySet<string>,
): "required" | "exists" | null {
  if (!name.trim()) return "required";
  return existingNames.has(triggerKey(name)) ? "exists" : null;
}
