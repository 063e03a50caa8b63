/**
 * The floating windows' pages come with the overlay and widget work; until then each window
 * shows a small label, so a window opened by mistake says what it is.
 */
export function FloatingPlaceholder({ label }: { label: string }) {
  return (
    <div className="flex h-full items-center justify-center">
      <span className="rounded-phi-md bg-card/90 px-phi-3 py-phi-2 text-phi-2 text-muted-foreground shadow-md">
        {label}
      </span>
    </div>
  );
}
