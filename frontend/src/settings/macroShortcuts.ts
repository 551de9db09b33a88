import { getAllMacros } from '@/macros/recentMacros'
import type { ExternalShortcut } from '@/appShortcuts/useAppShortcuts'

/** Every stored macro's global shortcut, labelled with the macro's name; none when the list cannot be read. */
export async function loadMacroShortcuts(): Promise<ExternalShortcut[]> {
  try {
    const macros = await getAllMacros()
    if (!Array.isArray(macros)) return []
    return macros
      .filter((m) => typeof m.shortcut === 'string' && m.shortcut.trim() !== '')
      .map((m) => ({ label: typeof m.name === 'string' ? m.name : '', combo: m.shortcut as string }))
  } catch {
    return []
  }
}
