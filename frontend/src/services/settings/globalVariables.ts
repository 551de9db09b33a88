import { readonly, ref } from 'vue'
import { invoke } from './frameServices'

export interface GlobalVariable {
  id: string
  name: string
  value: string
  created_at: number
  updated_at: number
}

async function call<T>(cmd: string, args: Record<string, unknown>, failure: string): Promise<T> {
  try {
    return await invoke<T>(cmd, args)
  } catch (error) {
    console.error(failure, error)
    throw error
  }
}

export class GlobalVariablesService {
  static async getAllGlobalVariables(): Promise<GlobalVariable[]> {
    const list = await call<GlobalVariable[] | null>('get_all_global_variables', {}, 'Error getting global variables:')
    return Array.isArray(list) ? list : []
  }

  static createGlobalVariable(name: string, value: string): Promise<GlobalVariable> {
    return call<GlobalVariable>('create_global_variable', { name, value }, 'Error creating global variable:')
  }

  static async updateGlobalVariable(id: string, name: string, value: string): Promise<void> {
    await call('update_global_variable', { id, name, value }, 'Error updating global variable:')
  }

  static async deleteGlobalVariable(id: string): Promise<void> {
    await call('delete_global_variable', { id }, 'Error deleting global variable:')
  }
}

const globalVariables = ref<GlobalVariable[]>([])
const isLoading = ref(false)
const error = ref<string | null>(null)

async function loadGlobalVariables(): Promise<void> {
  isLoading.value = true
  error.value = null
  try {
    globalVariables.value = await GlobalVariablesService.getAllGlobalVariables()
  } catch (failure) {
    error.value = failure instanceof Error ? failure.message : 'Failed to load global variables'
    throw failure
  } finally {
    isLoading.value = false
  }
}

async function createGlobalVariable(name: string, value: string): Promise<GlobalVariable> {
  const trimmed = name.trim()
  if (trimmed === '') throw new Error('Variable name cannot be empty')
  const created = await GlobalVariablesService.createGlobalVariable(trimmed, value)
  await loadGlobalVariables()
  return created
}

async function updateGlobalVariable(id: string, name: string, value: string): Promise<void> {
  await GlobalVariablesService.updateGlobalVariable(id, name.trim(), value)
  await loadGlobalVariables()
}

async function deleteGlobalVariable(id: string): Promise<void> {
  await GlobalVariablesService.deleteGlobalVariable(id)
  await loadGlobalVariables()
}

export function useGlobalVariables() {
  return {
    globalVariables: readonly(globalVariables),
    isLoading: readonly(isLoading),
    error: readonly(error),
    loadGlobalVariables,
    createGlobalVariable,
    updateGlobalVariable,
    deleteGlobalVariable,
  }
}
