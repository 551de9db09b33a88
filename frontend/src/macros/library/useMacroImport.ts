// Bringing a macro back from an export file: the file is read and checked
// here, then stored through the macro store; the library's list is read
// again so the new macro shows at once.
import { t } from '@/i18n'
import { useMacroTabs } from '@/macros/useMacroTabs'
import { reportError, showNotification } from '@/services/toasts'
import { ImportFileError, importKindOf } from './exportFile'
import { useMacroLibrary } from './useMacroLibrary'

function readText(file: Blob): Promise<string> {
  if (typeof file.text === 'function') return file.text()
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(String(reader.result ?? ''))
    reader.onerror = () => reject(reader.error)
    reader.readAsText(file)
  })
}

export function useMacroImport() {
  const store = useMacroTabs()
  const library = useMacroLibrary()

  /** Answers the ids of the macros stored; a refused file stores nothing and tells why. */
  async function importFile(file: File): Promise<string[]> {
    let text: string
    try {
      text = await readText(file)
    } catch (error) {
      console.error('Error reading import file:', error)
      showNotification(t('components.macroActions.importUnreadable'), 'error')
      return []
    }
    try {
      const kind = importKindOf(text)
      const ids = kind === 'single' ? [await store.importMacro(text)] : await store.importMultipleMacros(text)
      await library.loadAllMacros().catch(() => undefined)
      if (kind === 'single') {
        const name = (JSON.parse(text) as { name: string }).name
        showNotification(t('components.macroActions.imported', { name }), 'success')
      } else {
        showNotification(t('components.macroActions.importedMany', { count: ids.length }, ids.length), 'success')
      }
      return ids
    } catch (error) {
      if (error instanceof ImportFileError) showNotification(error.message, 'error')
      else reportError(error, 'Error importing macro')
      return []
    }
  }

  return { importFile }
}
