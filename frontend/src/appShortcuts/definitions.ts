export type ShortcutCategory = 'navigation' | 'editor'

export interface ShortcutDefinition {
  id: string
  category: ShortcutCategory
  defaultCombo: string
  allowInInput?: boolean
  aliases?: string[]
}

export const SHORTCUT_CATEGORIES: readonly ShortcutCategory[] = ['navigation', 'editor']

// Order matters: it is the order of display and of lookup.
export const SHORTCUT_DEFINITIONS: readonly ShortcutDefinition[] = [
  { id: 'navHome', category: 'navigation', defaultCombo: 'Ctrl+1' },
  { id: 'navMacros', category: 'navigation', defaultCombo: 'Ctrl+2' },
  { id: 'navScheduler', category: 'navigation', defaultCombo: 'Ctrl+3' },
  { id: 'navMarketplace', category: 'navigation', defaultCombo: 'Ctrl+4' },
  { id: 'navHistory', category: 'navigation', defaultCombo: 'Ctrl+5' },
  { id: 'navHelp', category: 'navigation', defaultCombo: 'Ctrl+6' },
  { id: 'navSettings', category: 'navigation', defaultCombo: 'Ctrl+,' },
  { id: 'newMacro', category: 'editor', defaultCombo: 'Ctrl+N' },
  { id: 'saveMacro', category: 'editor', defaultCombo: 'Ctrl+S', allowInInput: true },
  { id: 'closeTab', category: 'editor', defaultCombo: 'Ctrl+W' },
  { id: 'nextTab', category: 'editor', defaultCombo: 'Ctrl+Tab' },
  { id: 'previousTab', category: 'editor', defaultCombo: 'Ctrl+Shift+Tab' },
  { id: 'runMacro', category: 'editor', defaultCombo: 'Ctrl+Enter', allowInInput: true },
  { id: 'undo', category: 'editor', defaultCombo: 'Ctrl+Z' },
  { id: 'redo', category: 'editor', defaultCombo: 'Ctrl+Y', aliases: ['Ctrl+Shift+Z'] },
  { id: 'duplicateNode', category: 'editor', defaultCombo: 'Ctrl+D' },
]

export const SHORTCUT_IDS = SHORTCUT_DEFINITIONS.map((d) => d.id)

export const RESERVED_COMBOS = ['Ctrl+C', 'Ctrl+V', 'Ctrl+X', 'Ctrl+A', 'Alt+F4', 'Ctrl+Alt+Delete']
