// The theme switch: one root attribute selects one of the token sets of
// themes.css, so changing it re-colours the whole page at once.

export const THEMES = ['light', 'dark', 'slate'] as const
export type ThemeName = (typeof THEMES)[number]
export const DEFAULT_THEME: ThemeName = 'dark'

export function isTheme(value: unknown): value is ThemeName {
  return typeof value === 'string' && (THEMES as readonly string[]).includes(value)
}

/** A stored theme value as a theme name: missing, empty or unknown gives the default. */
export function resolveTheme(value: unknown): ThemeName {
  return isTheme(value) ? value : DEFAULT_THEME
}

export function applyTheme(value: unknown): ThemeName {
  const theme = resolveTheme(value)
  if (typeof document !== 'undefined') document.documentElement.setAttribute('data-theme', theme)
  return theme
}

export function currentTheme(): string | null {
  return typeof document === 'undefined' ? null : document.documentElement.getAttribute('data-theme')
}
