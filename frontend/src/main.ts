import '@/styles/index.css'
import { bootstrap } from '@/bootstrap'

bootstrap()
