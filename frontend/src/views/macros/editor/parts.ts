// The list editor, from the list folder.
import { defineAsyncComponent, type Component } from 'vue'

type Loaders = Record<string, () => Promise<{ default: Component }>>

function optional(modules: Loaders): Component | undefined {
  const loader = Object.values(modules)[0]
  return loader ? defineAsyncComponent(loader) : undefined
}

export const ActionsList = optional(import.meta.glob<{ default: Component }>('../list/ActionsList.vue'))
