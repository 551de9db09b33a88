// The theme switch: one root attribute selects one of the token sets of
// themes.css, so changing it re-colours the whole page at once. The shell is told
// the theme's scheme, so that the native popups it draws for the page match.
import { setNativeTheme } from '@/shell'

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

/** The scheme of a theme: only the light theme is drawn light. */
export function themeScheme(theme: ThemeName): 'light' | 'dark' {
  return theme === 'light' ? 'light' : 'dark'
}

export function applyTheme(value: unknown): ThemeName {
  const theme = resolveTheme(value)
  if (typeof document !== 'undefined') document.documentElement.setAttribute('data-theme', theme)
  setNativeTheme(themeScheme(theme))
  return theme
}

export function currentTheme(): string | null {
  return typeof document === 'undefined' ? null : document.documentElement.getAttribute('data-theme')
}
