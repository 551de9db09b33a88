import { ref } from 'vue'
import { failureText } from './overlaySettings'

/** The one-line failure text an item shows under its controls. */
export function useErrorLine() {
  const message = ref('')
  return {
    message,
    clear: () => {
      message.value = ''
    },
    show: (error: unknown) => {
      message.value = failureText(error)
    },
  }
}
