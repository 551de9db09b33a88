import { invoke } from '@/services/settings/frameServices'
import type { ExternalShortcut } from '@/appShortcuts/useAppShortcuts'

interface StoredMacro {
  name?: unknown
  shortcut?: unknown
}

/** Every stored macro's global shortcut, labelled with the macro's name; none when the list cannot be read. */
export async function loadMacroShortcuts(): Promise<ExternalShortcut[]> {
  try {
    const macros = await invoke<StoredMacro[]>('get_all_macros')
    if (!Array.isArray(macros)) return []
    return macros
      .filter((m) => typeof m.shortcut === 'string' && m.shortcut.trim() !== '')
      .map((m) => ({ label: typeof m.name === 'string' ? m.name : '', combo: m.shortcut as string }))
  } catch {
    return []
  }
}
