import type { CSSProperties } from "react";
import { cn, Icon } from "../../shared/ui";
import { HOME_PANEL_TEXTS } from "./texts";

export interface ModePreviewProps {
  input: string;
  caption: string;
  output: string;
  className?: string;
  style?: CSSProperties;
}

/** "Aperçu du rendu": what a mode makes of a spoken example. */
export function ModePreview({ input, caption, output, className, style }: ModePreviewProps) {
  return (
    <div
      className={cn("w-full rounded-phi-md bg-muted px-phi-2 text-left text-xs", className)}
      style={style}
      data-testid="mode-example"
    >
      <p className="font-semibold">{HOME_PANEL_TEXTS.previewTitle}</p>
      <p className="italic text-muted-foreground">{input}</p>
      <p className="flex items-center gap-1 text-muted-foreground">
        <Icon icon="fa-solid fa-arrow-down" /> {caption}
      </p>
      <p>{output}</p>
    </div>
  );
}
