// The dialog that sets or removes the active macro's keyboard shortcut; the
// desktop's shortcuts follow the macros afterwards.
import { ref } from 'vue'
import { reportError } from '@/services/toasts'
import { useNativeShortcuts } from '@/services/nativeShortcuts'
import type { MacroTabsStore } from '@/macros'

export function useShortcutDialog(store: MacroTabsStore) {
  const shortcutOpen = ref(false)

  async function apply(change: (macroId: string) => Promise<void>, failure: string): Promise<void> {
    const macroId = store.activeTab.value?.macroId
    shortcutOpen.value = false
    if (!macroId) return
    try {
      await change(macroId)
      await useNativeShortcuts().syncFromMacros()
    } catch (error) {
      reportError(error, failure)
    }
  }

  const saveShortcut = (shortcut: string, mode: string) =>
    apply((macroId) => store.updateMacroShortcut(macroId, shortcut, mode), 'Error saving shortcut')
  const removeShortcut = () => apply((macroId) => store.updateMacroShortcut(macroId, null), 'Error removing shortcut')

  return { shortcutOpen, saveShortcut, removeShortcut }
}
